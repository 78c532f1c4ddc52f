#include "path/random_path.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "path/random_source.h"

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

// Reserves and appends one vertex; returns it, or null when the host did not add exactly one
// element (nothing may then be written). `minimumBefore` is how many vertices must already be
// there: 1 for every vertex after the first, whose predecessor is read.
HostVertex* appendOneVertex(const HostInterface& host, std::int32_t minimumBefore) {
  const std::int32_t before = *host.vertexCount;
  if (before < minimumBefore || before == int32Max) return nullptr;
  host.reserveVertices(before + 1);
  host.appendVertex();
  const std::int32_t after = *host.vertexCount;
  HostVertex* const array = *host.vertexList;
  if (after != before + 1 || array == nullptr) return nullptr;
  return &array[after - 1];
}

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

  HostVertex* const first = appendOneVertex(host, 0);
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

    HostVertex* const vertex = appendOneVertex(host, 1);
    if (vertex == nullptr) break;
    const HostVertex& previous = vertex[-1];
    vertex->positionX = saturatingAdd(previous.positionX, offsetX);
    vertex->positionY = saturatingAdd(previous.positionY, offsetY);
    vertex->positionZ = saturatingAdd(previous.positionZ, offsetZ);
    ++added;

    host.reserveEdges(wrappingAdd(*host.edgeCount, 1));
    const std::int32_t count = *host.vertexCount;
    host.appendEdge(wrappingAdd(count, -2), wrappingAdd(count, -1));
  }
  return added;
}

std::int32_t generateRandomPath() {
  return appendRandomPath(*hostInterface, pathParameters, clockSeed());
}
