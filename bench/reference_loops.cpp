/*
 * Provides the two baseline loops that path timings are compared against. Both use the same draw
 * sequence: three offsets per vertex, x then y then z, each added in 64 bits to the previous
 * position and clamped to 32 bits. handInlinedPath places its first vertex at the host's cursor,
 * and for every later vertex it makes the host calls reserve, append vertex, reserve edges, append
 * edge. walkWithoutHost starts at the origin and writes into its caller's vector. With vertexTotal
 * of 0 or 1, each loop writes only the first position.
 */
#include "reference_loops.h"

#include <algorithm>
#include <cstddef>

namespace {

// The sum is computed in 64 bits first, so INT32_MAX + 100 clamps to INT32_MAX instead of
// wrapping.
std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  std::int32_t offset(std::int32_t range) {
    if (range == 0) return 0;
    // A linear congruential step; only bits 32 to 62 of the new state become the draw.
    state_ = state_ * 0x0000015A00004E35ULL + 1;
    const auto draw = static_cast<std::int32_t>((state_ >> 32) & 0x7FFFFFFF);
    // The result lies in [-range, range - 1]. For example, with range 100 and a draw of 250, 250 %
    // 200 = 50, which gives -50. A range of 0 returns before the state advances, so it uses no
    // draw.
    return draw % (2 * range) - range;
  }

 private:
  std::uint64_t state_;
};

}  // namespace

void handInlinedPath(const HostInterface& host, PathParameters p, std::uint32_t seed) {
  Draws draws(seed);
  const std::int32_t rx = limitRange(p.rangeX), ry = limitRange(p.rangeY),
                     rz = limitRange(p.rangeZ);
  host.reserveVertices(*host.vertexCount + 1);
  host.appendVertex();
  // The address is read again after each append because appending may move the host's storage.
  HostVertex* first = *host.vertexList + (*host.vertexCount - 1);
  first->positionX = *host.cursorX;
  first->positionY = *host.cursorY;
  first->positionZ = *host.cursorZ;
  for (std::int32_t i = 1; i < p.vertexTotal; ++i) {
    const std::int32_t ox = draws.offset(rx), oy = draws.offset(ry), oz = draws.offset(rz);
    host.reserveVertices(*host.vertexCount + 1);
    host.appendVertex();
    const std::int32_t n = *host.vertexCount;
    HostVertex* v = *host.vertexList + (n - 1);
    // v[-1] is the vertex appended just before this one.
    v->positionX = saturate(std::int64_t{v[-1].positionX} + ox);
    v->positionY = saturate(std::int64_t{v[-1].positionY} + oy);
    v->positionZ = saturate(std::int64_t{v[-1].positionZ} + oz);
    host.reserveEdges(*host.edgeCount + 1);
    const std::int32_t m = *host.vertexCount;
    // Joins the two newest vertices. m is read after the append, so it already counts vertex n.
    host.appendEdge(m - 2, m - 1);
  }
}

void walkWithoutHost(std::vector<WalkPosition>& out, PathParameters p, std::uint32_t seed) {
  Draws draws(seed);
  const std::int32_t rx = limitRange(p.rangeX), ry = limitRange(p.rangeY),
                     rz = limitRange(p.rangeZ);
  // out must hold at least vertexTotal entries and at least one.
  out[0] = {0, 0, 0};
  for (std::int32_t i = 1; i < p.vertexTotal; ++i) {
    const WalkPosition& prev = out[static_cast<std::size_t>(i - 1)];
    const std::int32_t ox = draws.offset(rx), oy = draws.offset(ry), oz = draws.offset(rz);
    out[static_cast<std::size_t>(i)] = {saturate(std::int64_t{prev.x} + ox),
                                        saturate(std::int64_t{prev.y} + oy),
                                        saturate(std::int64_t{prev.z} + oz)};
  }
}
