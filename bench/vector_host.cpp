/*
 * Implements VectorHost and replaces the global operator new to count allocations. Each host
 * function sets a flag through an InsideHost guard for its whole body, so only allocations made
 * while plug-in code runs are counted. After every change, the host refreshes vertexArray,
 * vertexCount and edgeCount. The record hands out these fields' addresses, so the plug-in always
 * reads current values.
 */
#include "vector_host.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// allocationsOutsideHost grows only while insideHost is false.
bool insideHost = false;
std::size_t allocationsOutsideHost = 0;

struct InsideHost {
  InsideHost() { insideHost = true; }
  ~InsideHost() { insideHost = false; }
};

void reserveMore(std::vector<HostVertex>& v, std::size_t total) {
  // Grows to at least double the capacity, so n single appends cost only about log2(n)
  // reallocations. For example, capacity 4 and total 5 reserves 8.
  if (total > v.capacity()) v.reserve(std::max(total, v.capacity() * 2));
}

}  // namespace

// Every allocation in the program passes through here. A zero-byte request is rounded up to one
// byte so that malloc still returns a pointer.
void* operator new(std::size_t bytes) {
  if (!insideHost) ++allocationsOutsideHost;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

std::size_t pluginAllocations() { return allocationsOutsideHost; }
void resetPluginAllocations() { allocationsOutsideHost = 0; }

VectorHost::VectorHost()
    : binding_(*this, {&vertexCount, &edgeCount, &vertexArray, &referenceLength, &cursorX, &cursorY,
                       &cursorZ}) {
  binding_.watchContract(false);
}

void VectorHost::reserveVertices(std::int32_t total) {
  InsideHost inside;
  reserveMore(vertices, static_cast<std::size_t>(total));
  // Reserving can move the vector, so the exposed pointer is refreshed.
  vertexArray = vertices.data();
}

void VectorHost::appendVertex() {
  InsideHost inside;
  // emplace_back may still reallocate if the plug-in skipped the reserve, so both the pointer and
  // the count are updated afterwards.
  vertices.emplace_back();
  vertexArray = vertices.data();
  vertexCount = static_cast<std::int32_t>(vertices.size());
}

void VectorHost::reserveEdges(std::int32_t total) {
  InsideHost inside;
  const auto wanted = static_cast<std::size_t>(total);
  // Uses the same doubling rule as reserveMore, applied to the edge list.
  if (wanted > edges.capacity()) edges.reserve(std::max(wanted, edges.capacity() * 2));
}

void VectorHost::appendEdge(std::int32_t first, std::int32_t second) {
  InsideHost inside;
  edges.emplace_back(first, second);
  edgeCount = static_cast<std::int32_t>(edges.size());
}

void VectorHost::clear() {
  InsideHost inside;
  // Capacity is kept, as a modeller keeps its storage when a path is undone: the measured paths
  // then cost what the walk and the host calls cost, not the first touch of fresh pages.
  vertices.clear();
  edges.clear();
  vertexCount = 0;
  edgeCount = 0;
  // Stays null until the next reserve or append.
  vertexArray = nullptr;
}
