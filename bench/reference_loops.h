// The two loops a path is measured against, compiled apart from the generator like it is.
#pragma once

#include <cstdint>
#include <vector>

#include "path/random_path.h"
#include "plugin/host_interface.h"

inline constexpr std::uint32_t benchmarkSeed = 1000000000;

// The same walk written out by hand against the same host: the same draws, the same writes and
// the same four host calls per vertex, with nothing between them. The floor of the contract.
void handInlinedPath(const HostInterface& host, PathParameters parameters, std::uint32_t seed);

struct WalkPosition {
  std::int32_t x, y, z;
};

// The walk alone, into memory the loop owns: what a path costs without any host.
void walkWithoutHost(std::vector<WalkPosition>& out, PathParameters parameters, std::uint32_t seed);
