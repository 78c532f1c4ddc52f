// Finds the clock second that seeded a path, by recomputing the path from each candidate second
// with the plug-in's published random walk: a 64-bit linear congruential source (multiplier
// 0x0000015A00004E35, increment 1, seeded in its low half) whose draws are bits 32 to 62, and
// per axis with range r != 0 the offset (draw rem 2r) - r, axes in the order X, Y, Z.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/reference/host_model.h"

struct StepRanges {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

// A ratio times the reference length, truncated toward zero; nullopt when the product is not a
// number or lies outside -715827882 to 2^30 - 1, where the walk's arithmetic stays within 32
// bits (outside it the host cannot tell which ranges the plug-in used).
std::optional<std::int32_t> stepRange(double ratio, double referenceLength);

// A ratio as a user types it: an optional sign, digits with at most one point; nullopt for
// anything else, whose conversion the host does not try to reproduce.
std::optional<double> plainRatio(const std::string& text);

// The path's vertices, in order. Every second from `first` to `last` whose walk gives exactly
// these steps.
std::vector<std::uint32_t> seedsMatchingPath(const std::vector<ModelPosition>& path,
                                             StepRanges ranges, std::uint32_t first,
                                             std::uint32_t last);
