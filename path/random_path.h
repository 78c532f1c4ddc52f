// The random walk that appends a path of vertices and edges to the host's model.
#pragma once

#include <cstdint>

#include "plugin/host_interface.h"

struct PathParameters {
  std::int32_t vertexTotal;  // vertices the path is to have; 1 or less gives one vertex
  std::int32_t rangeX;       // step range per axis, model units
  std::int32_t rangeY;
  std::int32_t rangeZ;
};

// Filled by the parameter conversion on every confirmed call; zero at load.
extern PathParameters pathParameters;

// Ranges are limited to this window before use: within it no intermediate value of an
// offset leaves 32 bits (3 * 715827882 - 1 is the largest offset that fits).
constexpr std::int32_t minimumRange = -715827882;
constexpr std::int32_t maximumRange = (std::int32_t{1} << 30) - 1;

std::int32_t limitRange(std::int32_t range);

// The offset of one step on an axis whose limited range is not zero: (draw rem 2r) - r.
std::int32_t stepOffset(std::int32_t draw, std::int32_t range);

// Appends the current call's path through `hostInterface` with `pathParameters`, seeded from
// the clock. Returns the number of vertices added: fewer than asked (0 included) only when a
// host call left the counts otherwise than the path's own calls make them (an append that did
// not add exactly one, a reservation that changed a count) or the array null, which stops the
// path with no further call into the host (hostrule::stopAfterHostFault).
std::int32_t generateRandomPath();

// The same walk on a given record, parameters and seed.
std::int32_t appendRandomPath(const HostInterface& host, const PathParameters& parameters,
                              std::uint32_t seed);
