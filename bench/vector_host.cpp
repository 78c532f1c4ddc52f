#include "vector_host.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

VectorHost* activeHost = nullptr;
bool insideHost = false;
std::size_t allocationsOutsideHost = 0;

struct InsideHost {
  InsideHost() { insideHost = true; }
  ~InsideHost() { insideHost = false; }
};

void reserveMore(std::vector<HostVertex>& v, std::size_t total) {
  if (total > v.capacity()) v.reserve(std::max(total, v.capacity() * 2));
}

void VAGREL_CALL reserveVertices(std::int32_t total) {
  InsideHost inside;
  reserveMore(activeHost->vertices, static_cast<std::size_t>(total));
  activeHost->vertexArray = activeHost->vertices.data();
}

void VAGREL_CALL appendVertex() {
  InsideHost inside;
  VectorHost& h = *activeHost;
  h.vertices.emplace_back();
  h.vertexArray = h.vertices.data();
  h.vertexCount = static_cast<std::int32_t>(h.vertices.size());
}

void VAGREL_CALL reserveEdges(std::int32_t total) {
  InsideHost inside;
  auto& e = activeHost->edges;
  const auto wanted = static_cast<std::size_t>(total);
  if (wanted > e.capacity()) e.reserve(std::max(wanted, e.capacity() * 2));
}

void VAGREL_CALL appendEdge(std::int32_t first, std::int32_t second) {
  InsideHost inside;
  activeHost->edges.emplace_back(first, second);
  activeHost->edgeCount = static_cast<std::int32_t>(activeHost->edges.size());
}

void VAGREL_CALL notifyModelChanged() {}

}  // namespace

void* operator new(std::size_t bytes) {
  if (!insideHost) ++allocationsOutsideHost;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

std::size_t pluginAllocations() { return allocationsOutsideHost; }
void resetPluginAllocations() { allocationsOutsideHost = 0; }

VectorHost::VectorHost() {
  record.vertexCount = &vertexCount;
  record.edgeCount = &edgeCount;
  record.vertexList = &vertexArray;
  record.referenceLength = &referenceLength;
  record.cursorX = &cursorX;
  record.cursorY = &cursorY;
  record.cursorZ = &cursorZ;
  record.appendVertex = &appendVertex;
  record.appendEdge = &appendEdge;
  record.reserveVertices = &reserveVertices;
  record.reserveEdges = &reserveEdges;
  record.notifyModelChanged = &notifyModelChanged;
  activeHost = this;
}

VectorHost::~VectorHost() { activeHost = nullptr; }

void VectorHost::clear() {
  InsideHost inside;
  // Capacity is kept, as a modeller keeps its storage when a path is undone: the measured paths
  // then cost what the walk and the host calls cost, not the first touch of fresh pages.
  vertices.clear();
  edges.clear();
  vertexCount = 0;
  edgeCount = 0;
  vertexArray = nullptr;
}
