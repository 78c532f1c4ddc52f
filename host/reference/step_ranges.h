// What the step ranges of Vagrel's path came to, in words for the person who typed the ratios,
// when they make the path look wrong: every range 0, which leaves every vertex on the 3D cursor,
// or a product too large for a range, which the generator limits to its window or which keeps
// only its low 32 bits. The words come first, the exact figures after them. The conversion is the
// independent model's (oracle/text_model.h); the window is its too. Portable.
#pragma once

#include <array>
#include <string>

// Empty when each ratio times the reference length gives the range it suggests; otherwise one
// clause for the summary line, without ";" of its own. For a path of more than one vertex: a
// single vertex takes no step.
std::string stepRangeNote(const std::array<std::string, 3>& ratios, double referenceLength);
