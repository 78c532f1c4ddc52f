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

// Host counts are the host's business; a count at the limit must not overflow our arithmetic.
std::int32_t wrappingAdd(std::int32_t value, std::int32_t addend) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(addend));
}

std::int32_t drawOffset(std::int32_t range) {
  return range == 0 ? 0 : stepOffset(nextRandom(), range);
}

// The slots a path uses, read once per call. The counts, the array address and the cursor are
// still read through them at every use; holding the slots in locals only spares reloading the
// record after every host call.
struct PathSlots {
  explicit PathSlots(const HostInterface& host)
      : vertexCount(host.vertexCount),
        edgeCount(host.edgeCount),
        vertexList(host.vertexList),
        appendVertex(host.appendVertex),
        appendEdge(host.appendEdge),
        reserveVertices(host.reserveVertices),
        reserveEdges(host.reserveEdges) {}

  // Reserves and appends one vertex; returns it, or null when the host did not add exactly
  // one element (nothing may then be written). `minimumBefore` is how many vertices must
  // already be there: 1 for every vertex after the first, whose predecessor is read.
  HostVertex* appendOneVertex(std::int32_t minimumBefore) const {
    const std::int32_t before = *vertexCount;
    if (before < minimumBefore || before == int32Max) return nullptr;
    reserveVertices(before + 1);
    appendVertex();
    const std::int32_t after = *vertexCount;
    HostVertex* const array = *vertexList;
    if (after != before + 1 || array == nullptr) return nullptr;
    return &array[after - 1];
  }

  void appendEdgeToLastVertex() const {
    reserveEdges(wrappingAdd(*edgeCount, 1));
    const std::int32_t count = *vertexCount;
    appendEdge(wrappingAdd(count, -2), wrappingAdd(count, -1));
  }

  const std::int32_t* vertexCount;
  const std::int32_t* edgeCount;
  HostVertex* const* vertexList;
  HostAction appendVertex;
  HostEdgeAppend appendEdge;
  HostReserve reserveVertices;
  HostReserve reserveEdges;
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

  const PathSlots slots(host);
  HostVertex* const first = slots.appendOneVertex(0);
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

    HostVertex* const vertex = slots.appendOneVertex(1);
    if (vertex == nullptr) break;
    const HostVertex& previous = vertex[-1];
    vertex->positionX = saturatingAdd(previous.positionX, offsetX);
    vertex->positionY = saturatingAdd(previous.positionY, offsetY);
    vertex->positionZ = saturatingAdd(previous.positionZ, offsetZ);
    ++added;

    slots.appendEdgeToLastVertex();
  }
  return added;
}

std::int32_t generateRandomPath() {
  return appendRandomPath(*hostInterface, pathParameters, clockSeed());
}
