#include "path/random_path.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "path/random_source.h"
#include "plugin/plugin_state.h"

PathParameters pathParameters = {0, 0, 0, 0};

namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// A path that walks off the edge of the 32-bit model space stays on the edge.
std::int32_t saturatingAdd(std::int32_t position, std::int32_t offset) {
  const std::int64_t sum = std::int64_t{position} + offset;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, int32Min, int32Max));
}

std::int32_t drawOffset(std::int32_t range) {
  return range == 0 ? 0 : stepOffset(nextRandom(), range);
}

// The slots a path uses, read once per call. The counts and the array address are still read
// through them at every use; holding the slots in locals only spares reloading the record after
// every host call. The cursor is read once, for the first vertex.
//
// Each host call must leave the counts as the path's own calls make them: one more vertex after
// appendVertex, one more edge after appendEdge, nothing changed by a reservation, and an array
// where there are vertices. A host that leaves anything else has lost track of its model, and
// it gets no further call: its counts would lead the next append or edge astray.
struct PathSlots {
  explicit PathSlots(const HostInterface& host)
      : vertexCount(host.vertexCount),
        edgeCount(host.edgeCount),
        vertexList(host.vertexList),
        appendVertex(host.appendVertex),
        appendEdge(host.appendEdge),
        reserveVertices(host.reserveVertices),
        reserveEdges(host.reserveEdges),
        vertices(*vertexCount),
        edges(*edgeCount) {}

  // Runs after each of the four host calls of a vertex: both counts are compared in one branch.
  bool hostAsLeft() const {
    return ((*vertexCount ^ vertices) | (*edgeCount ^ edges)) == 0 &&
           (vertices == 0 || *vertexList != nullptr);
  }

  // Reserves and appends one vertex; returns it, or null when the host did not do exactly that
  // (nothing may then be written). Only for a host found as left, with no call since: the path
  // checks before its first vertex, and each step ends with the check after its edge.
  HostVertex* appendOneVertex() {
    if (vertices == int32Max) return nullptr;
    reserveVertices(vertices + 1);
    if (!hostAsLeft()) return nullptr;
    appendVertex();
    ++vertices;
    if (!hostAsLeft()) return nullptr;
    return &(*vertexList)[vertices - 1];
  }

  // Joins the last two vertices; false when the host did not do exactly that.
  bool appendEdgeToLastVertex() {
    if (edges == int32Max) return false;
    reserveEdges(edges + 1);
    if (!hostAsLeft()) return false;
    appendEdge(vertices - 2, vertices - 1);
    ++edges;
    return hostAsLeft();
  }

  const std::int32_t* vertexCount;
  const std::int32_t* edgeCount;
  HostVertex* const* vertexList;
  HostAction appendVertex;
  HostEdgeAppend appendEdge;
  HostReserve reserveVertices;
  HostReserve reserveEdges;
  // What the path's own calls should have left.
  std::int32_t vertices;
  std::int32_t edges;
};

}  // namespace

std::int32_t limitRange(std::int32_t range) {
  return std::clamp(range, minimumRange, maximumRange);
}

std::int32_t stepOffset(std::int32_t draw, std::int32_t range) {
  const std::int32_t span = range * 2;  // within the limited window this cannot overflow
  return draw % span - range;
}

std::int32_t appendRandomPath(const HostInterface& host, const PathParameters& parameters,
                              std::uint32_t seed) {
  seedRandom(seed);
  const std::int32_t rangeX = limitRange(parameters.rangeX);
  const std::int32_t rangeY = limitRange(parameters.rangeY);
  const std::int32_t rangeZ = limitRange(parameters.rangeZ);

  PathSlots slots(host);
  if (!slots.hostAsLeft()) return 0;
  HostVertex* const first = slots.appendOneVertex();
  if (first == nullptr) return 0;
  first->positionX = *host.cursorX;
  first->positionY = *host.cursorY;
  first->positionZ = *host.cursorZ;

  std::int32_t added = 1;
  const std::int32_t steps = parameters.vertexTotal > 1 ? parameters.vertexTotal - 1 : 0;
  for (std::int32_t step = 0; step < steps; ++step) {
    const std::int32_t offsetX = drawOffset(rangeX);
    const std::int32_t offsetY = drawOffset(rangeY);
    const std::int32_t offsetZ = drawOffset(rangeZ);

    HostVertex* const vertex = slots.appendOneVertex();
    if (vertex == nullptr) break;
    const HostVertex& previous = vertex[-1];
    vertex->positionX = saturatingAdd(previous.positionX, offsetX);
    vertex->positionY = saturatingAdd(previous.positionY, offsetY);
    vertex->positionZ = saturatingAdd(previous.positionZ, offsetZ);
    ++added;

    if (!slots.appendEdgeToLastVertex()) break;
  }
  return added;
}

std::int32_t generateRandomPath() {
  return appendRandomPath(*hostInterface, pathParameters, clockSeed());
}
