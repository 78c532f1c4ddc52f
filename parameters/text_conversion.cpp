#include "parameters/text_conversion.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <fast_float/fast_float.h>

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
std::uint32_t digitValue(char c) { return static_cast<std::uint32_t>(c - '0'); }

std::size_t skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinityBits = std::uint64_t{0x7FF} << 52;
constexpr std::uint64_t quietNanBits = infinityBits | (std::uint64_t{1} << 51);
constexpr std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t implicitBit = std::uint64_t{1} << 52;

double fromBits(bool negative, std::uint64_t magnitude) {
  return std::bit_cast<double>(magnitude | (negative ? signBit : 0));
}

}  // namespace

std::int32_t convertIntegerText(std::string_view text) {
  std::size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) value = value * 10U + digitValue(text[i]);
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

double convertRatioText(std::string_view text) {
  std::size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i++] == '-';
    if (text.size() - i >= 3) {
      const std::string_view word(text.data() + i, 3);
      if (word == "INF") return fromBits(negative, infinityBits);
      if (word == "NAN") return fromBits(negative, quietNanBits);
    }
  }

  // The number: digits with at most one full stop, then an exponent only if it has digits.
  const std::size_t numberStart = i;
  std::int64_t digits = 0;
  std::int64_t firstNonZero = -1;   // digits before the first nonzero one
  std::int64_t integerDigits = -1;  // digits before the full stop, once there is one
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      if (firstNonZero < 0 && text[i] != '0') firstNonZero = digits;
      ++digits;
    } else if (text[i] == '.' && integerDigits < 0) {
      integerDigits = digits;
    } else {
      break;
    }
  }
  if (firstNonZero < 0) return fromBits(negative, 0);  // no digit, or only zeros
  if (integerDigits < 0) integerDigits = digits;

  // Exponents beyond this bound already lie far outside the double range; holding them there
  // keeps the arithmetic from overflowing on long digit runs.
  constexpr std::int64_t exponentBound = 1000000000000000;
  std::int64_t exponent = 0;
  std::size_t numberEnd = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    for (; j < text.size() && isDigit(text[j]); ++j) {
      exponent = std::min(exponent * 10 + digitValue(text[j]), exponentBound);
      numberEnd = j + 1;
    }
    if (negativeExponent) exponent = -exponent;
  }

  // Far outside the double range the digits' position alone decides. fast_float 3.9 holds a
  // written exponent exactly only below 2^28; with the far cases settled here, only a number
  // whose exponent is cancelled by as many digits (a text of over 256 MiB) could reach that.
  const std::int64_t leadingDigitExponent = integerDigits - firstNonZero - 1 + exponent;
  if (leadingDigitExponent > 309) return fromBits(negative, infinityBits);  // >= 1e309
  if (leadingDigitExponent < -325) return fromBits(negative, 0);            // < 1e-324

  // fast_float reads what from_chars reads, which has no '+': it gets the number after the
  // sign, and the sign is set here. Next to the range's ends rounding decides whether the
  // result is an infinity or 0; 3.9 returns that value, and an error that other versions
  // report there is answered the same way.
  const char* const end = text.data() + numberEnd;
  double magnitude = 0;
  const fast_float::from_chars_result read =
      fast_float::from_chars(text.data() + numberStart, end, magnitude);
  if (read.ptr != end) std::abort();  // the grammar above and fast_float disagree
  if (read.ec == std::errc::result_out_of_range) {
    return fromBits(negative, leadingDigitExponent > 0 ? infinityBits : 0);
  }
  if (read.ec != std::errc()) std::abort();
  return fromBits(negative, std::bit_cast<std::uint64_t>(magnitude));
}

namespace {

// A finite nonzero magnitude as significand * 2^exponent, the significand in [2^52, 2^53).
struct Unpacked {
  std::uint64_t significand;
  std::int32_t exponent;
};

Unpacked unpackFinite(std::uint64_t bits) {
  const auto biasedExponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & fractionMask;
  if (biasedExponent != 0) return {fraction | implicitBit, biasedExponent - 1075};
  const int shift = std::countl_zero(fraction) - 11;  // a subnormal, made normal
  return {fraction << shift, -1074 - shift};
}

// The exact product of two significands below 2^53, at most 106 bits, from 32 x 32 -> 64-bit
// products (no 128-bit type, which the 32-bit build would take from a helper library), kept as
// its top 64 bits with the lowest of them set when any bit below was nonzero.
std::uint64_t stickyTopOfProduct(std::uint64_t a, std::uint64_t b) {
  const auto a0 = static_cast<std::uint32_t>(a), a1 = static_cast<std::uint32_t>(a >> 32);
  const auto b0 = static_cast<std::uint32_t>(b), b1 = static_cast<std::uint32_t>(b >> 32);
  const std::uint64_t low = std::uint64_t{a0} * b0;
  const std::uint64_t cross0 = std::uint64_t{a0} * b1;
  const std::uint64_t cross1 = std::uint64_t{a1} * b0;
  const std::uint64_t middle = (low >> 32) + (cross0 & 0xFFFFFFFFU) + (cross1 & 0xFFFFFFFFU);
  const std::uint64_t productHigh =
      std::uint64_t{a1} * b1 + (cross0 >> 32) + (cross1 >> 32) + (middle >> 32);
  const std::uint64_t productLow = (middle << 32) | (low & 0xFFFFFFFFU);
  constexpr int belowTop = 42;  // 106 - 64
  const bool sticky = (productLow & ((std::uint64_t{1} << belowTop) - 1)) != 0;
  return (productHigh << (64 - belowTop)) | (productLow >> belowTop) | (sticky ? 1U : 0U);
}

// significand * 2^scale rounded to the nearest double, ties to even; the significand has its
// top bit at 62 or 63, and its lowest bit set when a nonzero part below it was dropped.
std::uint64_t roundToDoubleBits(std::uint64_t significand, std::int32_t scale) {
  const int length = 64 - std::countl_zero(significand);
  std::int32_t exponent = length - 1 + scale;  // of the leading bit
  if (exponent > 1023) return infinityBits;
  if (exponent < -1075) return 0;                             // below half the smallest subnormal
  const int kept = exponent >= -1022 ? 53 : exponent + 1075;  // fewer for subnormals, down to 0
  const int dropped = length - kept;                          // 10 to 64
  std::uint64_t mantissa = dropped == 64 ? 0 : significand >> dropped;
  const std::uint64_t rest = significand & (~std::uint64_t{0} >> (64 - dropped));
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (mantissa & 1U) != 0)) ++mantissa;

  if (exponent < -1022) return mantissa;  // a carry into bit 52 yields the smallest normal
  if (mantissa == std::uint64_t{1} << 53) {
    mantissa >>= 1;
    if (++exponent > 1023) return infinityBits;
  }
  return (static_cast<std::uint64_t>(exponent + 1023) << 52) | (mantissa & fractionMask);
}

std::uint64_t productBits(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sign = (a ^ b) & signBit;
  const std::uint64_t magnitudeA = a & ~signBit, magnitudeB = b & ~signBit;
  if (magnitudeA > infinityBits || magnitudeB > infinityBits) return quietNanBits;
  if (magnitudeA == infinityBits || magnitudeB == infinityBits) {
    return magnitudeA == 0 || magnitudeB == 0 ? quietNanBits : sign | infinityBits;
  }
  if (magnitudeA == 0 || magnitudeB == 0) return sign;
  const Unpacked x = unpackFinite(magnitudeA), y = unpackFinite(magnitudeB);
  return sign | roundToDoubleBits(stickyTopOfProduct(x.significand, y.significand),
                                  x.exponent + y.exponent + 42);
}

std::int32_t truncateBitsToRange(std::uint64_t bits) {
  const auto biasedExponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::int32_t exponent = biasedExponent - 1023;
  if (biasedExponent == 0x7FF || exponent < 0 || exponent >= 63) return 0;
  const std::uint64_t mantissa = (bits & fractionMask) | implicitBit;
  const std::uint64_t magnitude =
      exponent >= 52 ? mantissa << (exponent - 52) : mantissa >> (52 - exponent);
  const std::uint64_t truncated = (bits & signBit) != 0 ? 0U - magnitude : magnitude;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(truncated));
}

}  // namespace

// Everything below works on the doubles' bits, so that no floating-point setting of the host's
// thread matters.
std::int32_t truncateToRange(double product) {
  return truncateBitsToRange(std::bit_cast<std::uint64_t>(product));
}

double productToNearest(double a, double b) {
  return std::bit_cast<double>(
      productBits(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)));
}

std::int32_t rangeOfProduct(double ratio, double referenceLength) {
  return truncateBitsToRange(productBits(std::bit_cast<std::uint64_t>(ratio),
                                         std::bit_cast<std::uint64_t>(referenceLength)));
}
