/*
 * Computes the reference path from the texts a plug-in is given. convertTexts turns the vertex
 * count into an integer with 32-bit wraparound. It turns each ratio into a range: the ratio times
 * the reference length, as a double, truncated. path clamps those ranges and walks from the
 * cursor. Each step adds a per-axis offset drawn from a Draws generator seeded with `seed`. The
 * walk stops at the vertex total or at `room`.
 */
#include "path_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/ratio_reference.h"

namespace reference {

std::int32_t Draws::next() {
  // Unsigned arithmetic, so the state wraps modulo 2^64 at each draw.
  state_ = state_ * 0x0000015A00004E35ULL + 1U;
  // Masking bits 32 to 62 keeps every draw in [0, 2^31 - 1], never negative.
  return static_cast<std::int32_t>((state_ >> 32) & 0x7FFFFFFFU);
}

namespace {

// Space, and the characters from tab through carriage return.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

}  // namespace

std::int32_t integerText(std::string_view text) {
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    // The value is kept modulo 2^32 at each digit, so overflow wraps: "4294967297" gives 1.
    value = (value * 10 + (text[i] - '0')) & 0xFFFFFFFF;
  }
  // Negation is taken modulo 2^32, then values of 2^31 and up are read as negative. "-1" gives
  // 0xFFFFFFFF and then -1; "2147483648" gives -2147483648.
  if (negative) value = (0x100000000LL - value) & 0xFFFFFFFF;
  return static_cast<std::int32_t>(value >= 0x80000000LL ? value - 0x100000000LL : value);
}

double ratioText(std::string_view text) {
  const ratioreference::Accepted accepted = ratioreference::acceptedPrefix(text);
  switch (accepted.form) {
    case ratioreference::Form::noDigits:
      return 0.0;
    case ratioreference::Form::infinity:
      return accepted.negative ? -HUGE_VAL : HUGE_VAL;
    case ratioreference::Form::notANumber:
      return accepted.negative ? -std::nan("") : std::nan("");
    case ratioreference::Form::number:
      break;
  }
  // mingw-w64's own strtod rounds correctly (the system library's does not promise it); it
  // reads the full stop as the decimal point in the C locale, in which the validator runs it.
  return __mingw_strtod(accepted.prefix.c_str(), nullptr);
}

std::int32_t truncatedRange(double product) { return ratioreference::truncation(product); }

std::int32_t rangeText(std::string_view text, double referenceLength) {
  // The volatile store rounds the product to a double before truncation, so no wider intermediate
  // reaches it.
  const volatile double product = ratioText(text) * referenceLength;  // a double, never wider
  return truncatedRange(product);
}

Parameters convertTexts(std::string_view vertexText, std::string_view ratioX,
                        std::string_view ratioY, std::string_view ratioZ, double referenceLength) {
  Parameters parameters;
  parameters.vertexTotal = integerText(vertexText);
  parameters.ranges = {rangeText(ratioX, referenceLength), rangeText(ratioY, referenceLength),
                       rangeText(ratioZ, referenceLength)};
  return parameters;
}

std::vector<Position> path(const Parameters& parameters, const Position& cursor,
                           std::uint32_t seed, std::int64_t room) {
  std::vector<Position> positions;
  if (room <= 0) return positions;
  std::array<std::int64_t, 3> ranges{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // A range stays within [smallestRange, largestRange]; a negative one survives the clamp.
    ranges[axis] = std::clamp(parameters.ranges[axis], smallestRange, largestRange);
  }
  // The path holds at least the cursor and never more than `room` positions.
  const std::int64_t total = std::min<std::int64_t>(std::max(parameters.vertexTotal, 1), room);
  Draws draws(seed);
  positions.push_back(cursor);
  while (static_cast<std::int64_t>(positions.size()) < total) {
    Position next = positions.back();
    for (std::size_t axis = 0; axis < 3; ++axis) {
      std::int64_t offset = 0;
      // Ranges are 64-bit, so 2 * range cannot overflow. With a range of 5, draw % 10 is 0..9 and
      // the offset is -5..4. With -3, draw % -6 is 0..5 and the offset is 3..8. A zero range skips
      // the draw and avoids division by zero.
      if (ranges[axis] != 0) offset = draws.next() % (2 * ranges[axis]) - ranges[axis];
      // A step that leaves the 32-bit range saturates at INT32_MIN or INT32_MAX.
      next[axis] = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(next[axis] + offset, INT32_MIN, INT32_MAX));
    }
    positions.push_back(next);
  }
  return positions;
}

}  // namespace reference
