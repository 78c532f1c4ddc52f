// The ratio grammar and the range truncation written a second time, apart from the product's
// code: the oracle that the fuzz target and the validator hold the product against.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ratioreference {

enum class Form { number, noDigits, infinity, notANumber };

struct Accepted {
  Form form = Form::noDigits;
  bool negative = false;
  std::string prefix;  // sign, mantissa and exponent, with no leading white space
};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Which leading part of the text forms the number; `prefix` is what strtod then reads.
inline Accepted acceptedPrefix(std::string_view text) {
  Accepted accepted;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    accepted.negative = text[i] == '-';
    ++i;
    if (text.substr(i, 3) == "INF") {
      accepted.form = Form::infinity;
      return accepted;
    }
    if (text.substr(i, 3) == "NAN") {
      accepted.form = Form::notANumber;
      return accepted;
    }
  }
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return accepted;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentDigits = j;
    while (j < text.size() && isDigit(text[j])) ++j;
    if (j > exponentDigits) end = j;  // "e" without digits is exponent 0: strtod stops before it
  }
  accepted.form = Form::number;
  accepted.prefix = std::string(text.substr(start, end - start));
  return accepted;
}

// The low 32 bits of the 64-bit truncation; 0 for NaN and magnitudes of 2^63 or more.
inline std::int32_t truncation(double product) {
  if (std::isnan(product) || std::fabs(product) >= 9223372036854775808.0) return 0;
  const auto truncated = static_cast<std::int64_t>(product);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated)));
}

}  // namespace ratioreference
