/*
 * Turns the dialog's texts into path parameters. integerText reads the vertex total with 32-bit
 * wrap, and acceptedRatio picks the leading part of a ratio text that the grammar accepts.
 * ratioText makes that a double through the C library, and rangeText multiplies it by the
 * reference length and truncates to 32 bits. White space and digits are tested by hand rather than
 * through <cctype>, so the locale affects only the decimal point that readDecimal supplies.
 */
#include "oracle/text_model.h"

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace oracle {

namespace {

// Space, tab, line feed, vertical tab, form feed and carriage return: the set isspace has in the C
// locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// Both C libraries round correctly here: glibc's strtod, and mingw-w64's own (the system's
// msvcrt does not promise it). Both read the locale's decimal point, so the full stop is
// replaced by it first: the ratio grammar's point is the full stop in every locale.
double readDecimal(const std::string& number) {
  // Under a locale whose decimal point is the comma, "1.5" is passed on as "1,5", which strtod
  // then reads as one and a half.
  const char* point = std::localeconv()->decimal_point;
  std::string local;
  for (char c : number) {
    if (c == '.') {
      local += point;
    } else {
      local += c;
    }
  }
#ifdef __MINGW32__
  return __mingw_strtod(local.c_str(), nullptr);
#else
  return std::strtod(local.c_str(), nullptr);
#endif
}

}  // namespace

std::int32_t integerText(std::string_view text) {
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i)
    value = (value * 10 + (text[i] - '0')) % 0x100000000LL;
  // The negation is taken modulo 2^32, and values from 2^31 up are then read as negative. "-1"
  // becomes 4294967295 and so -1, "2147483648" gives -2147483648, and text without digits gives 0.
  if (negative) value = (0x100000000LL - value) % 0x100000000LL;
  return static_cast<std::int32_t>(value >= 0x80000000LL ? value - 0x100000000LL : value);
}

AcceptedRatio acceptedRatio(std::string_view text) {
  AcceptedRatio accepted;
  std::size_t i = skipSpace(text);
  const std::size_t start = i;
  // INF and NAN are recognised only in capitals and only right after a sign. "INF" with no sign
  // has no digits, so it gives noDigits.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    accepted.negative = text[i] == '-';
    ++i;
    if (text.substr(i, 3) == "INF") {
      accepted.form = RatioForm::infinity;
      return accepted;
    }
    if (text.substr(i, 3) == "NAN") {
      accepted.form = RatioForm::notANumber;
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
  // A point without digits, as in "." or "-.", is not a number.
  if (!digits) return accepted;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentDigits = j;
    while (j < text.size() && isDigit(text[j])) ++j;
    if (j > exponentDigits) end = j;  // "e" without digits is exponent 0: the number ends before it
  }
  accepted.form = RatioForm::number;
  // The kept text starts at the sign, so "  -1.5e3x" gives "-1.5e3".
  accepted.number = std::string(text.substr(start, end - start));
  return accepted;
}

double ratioText(std::string_view text) {
  const AcceptedRatio accepted = acceptedRatio(text);
  switch (accepted.form) {
    case RatioForm::noDigits: return 0.0;
    case RatioForm::infinity: return accepted.negative ? -HUGE_VAL : HUGE_VAL;
    case RatioForm::notANumber: return accepted.negative ? -std::nan("") : std::nan("");
    case RatioForm::number: break;
  }
  return readDecimal(accepted.number);
}

std::int32_t truncatedRange(double product) {
  // A magnitude of 2^63 or more cannot go through the int64_t conversion, so it gives 0 as NaN
  // does. Both infinities end here as well.
  if (std::isnan(product) || std::fabs(product) >= 9223372036854775808.0) return 0;
  const auto truncated = static_cast<std::uint64_t>(static_cast<std::int64_t>(product));
  // Only the low 32 bits stay. 4294967296.7 truncates to 4294967296 and gives 0; -1.9 truncates to
  // -1 and gives -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(truncated));
}

std::int32_t rangeText(std::string_view text, double referenceLength) {
  const volatile double product = ratioText(text) * referenceLength;  // a double, never wider
  return truncatedRange(product);
}

Parameters convertTexts(std::string_view vertexText, std::string_view ratioX,
                        std::string_view ratioY, std::string_view ratioZ, double referenceLength) {
  Parameters parameters;
  parameters.vertexTotal = integerText(vertexText);
  // Each of the three ratios is multiplied by the same reference length.
  parameters.ranges = {rangeText(ratioX, referenceLength), rangeText(ratioY, referenceLength),
                       rangeText(ratioZ, referenceLength)};
  return parameters;
}

}  // namespace oracle
