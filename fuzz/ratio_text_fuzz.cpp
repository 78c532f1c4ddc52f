// The ratio conversion against the C library's strtod in the "C" locale, applied to the part of
// the text that the grammar accepts; and the range truncation against 64-bit integer arithmetic.
//
// glibc's strtod rounds correctly to nearest and reports ERANGE both when a value overflows and
// whenever the result is subnormal or zero from underflow; its value is in every case the one the
// grammar asks for (an infinity of the sign beyond the range, the rounded subnormal, a signed zero
// only when the value is too small even for a subnormal), so errno is not consulted.
#include <bit>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

#include "parameters/text_conversion.h"

namespace {

locale_t cLocale = nullptr;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Form { number, noDigits, infinity, notANumber };

struct Accepted {
  Form form = Form::noDigits;
  bool negative = false;
  std::string prefix;  // sign, mantissa and exponent, with no leading white space
};

// The grammar read independently: which leading part of the text forms the number.
Accepted acceptedPrefix(std::string_view text) {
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

std::int32_t referenceTruncation(double product) {
  if (std::isnan(product) || std::fabs(product) >= 9223372036854775808.0) return 0;
  const auto truncated = static_cast<std::int64_t>(product);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated)));
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (cLocale == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double ratio = convertRatioText(text);
  const Accepted accepted = acceptedPrefix(text);
  switch (accepted.form) {
    case Form::noDigits:
      if (ratio != 0.0) std::abort();
      break;
    case Form::infinity:
      if (!std::isinf(ratio) || std::signbit(ratio) != accepted.negative) std::abort();
      break;
    case Form::notANumber:
      if (!std::isnan(ratio) || std::signbit(ratio) != accepted.negative) std::abort();
      break;
    case Form::number: {
      char* end = nullptr;
      const double expected = strtod_l(accepted.prefix.c_str(), &end, cLocale);
      // The oracle's own reading of the grammar must agree with strtod on where the number ends.
      if (end != accepted.prefix.c_str() + accepted.prefix.size()) std::abort();
      if (!sameBits(ratio, expected)) std::abort();
      break;
    }
  }
  if (truncateToRange(ratio) != referenceTruncation(ratio)) std::abort();
  return 0;
}
