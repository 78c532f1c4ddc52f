#include "parameters/text_conversion.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
std::uint32_t digitValue(char c) { return static_cast<std::uint32_t>(c - '0'); }

std::size_t skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

// Just enough arbitrary-precision arithmetic to divide two exact decimal values: the texts are
// short, so this costs microseconds and keeps the conversion exact and free of any
// floating-point operation.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint32_t value) {
    if (value != 0) limbs_.push_back(value);
  }

  bool isZero() const { return limbs_.empty(); }

  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiplyByPowerOfTen(std::int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) multiplyAdd(1000000000U, 0);
    for (; exponent > 0; --exponent) multiplyAdd(10U, 0);
  }

  std::int64_t bitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<std::int64_t>(limbs_.size() * 32) - std::countl_zero(limbs_.back());
  }

  void shiftLeft(std::int64_t bits) {
    if (isZero() || bits <= 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const auto part = static_cast<unsigned>(bits % 32);
    limbs_.insert(limbs_.begin(), whole, 0U);
    if (part == 0) return;
    std::uint32_t carry = 0;
    for (std::size_t i = whole; i < limbs_.size(); ++i) {
      const std::uint32_t limb = limbs_[i];
      limbs_[i] = (limb << part) | carry;
      carry = limb >> (32 - part);
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  void shiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0U;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }

  int compare(const BigUnsigned& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // Requires *this >= other.
  void subtract(const BigUnsigned& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t subtrahend = (i < other.limbs_.size() ? other.limbs_[i] : 0U) + borrow;
      const std::uint64_t limb = limbs_[i];
      borrow = limb < subtrahend ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limb + (borrow << 32) - subtrahend);
    }
    trim();
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinityBits = std::uint64_t{0x7FF} << 52;
constexpr std::uint64_t quietNanBits = infinityBits | (std::uint64_t{1} << 51);
constexpr std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;

double fromBits(bool negative, std::uint64_t magnitude) {
  return std::bit_cast<double>(magnitude | (negative ? signBit : 0));
}

// Rounds quotient * 2^scale, with `sticky` set when a nonzero remainder was dropped below the
// quotient, to the nearest double, ties to even; the quotient has 55 or 56 bits.
std::uint64_t roundToDoubleBits(std::uint64_t quotient, bool sticky, std::int64_t scale) {
  const std::int64_t length = 64 - std::countl_zero(quotient);
  std::int64_t exponent = length - 1 + scale;
  if (exponent > 1023) return infinityBits;
  const std::int64_t kept = exponent >= -1022 ? 53 : exponent + 1075;  // fewer for subnormals
  const std::int64_t dropped = length - kept;
  if (dropped > 64) return 0;  // below half the smallest subnormal

  std::uint64_t mantissa = dropped >= 64 ? 0 : quotient >> dropped;
  const bool half = ((quotient >> (dropped - 1)) & 1U) != 0;
  const std::uint64_t belowHalf = quotient & ((std::uint64_t{1} << (dropped - 1)) - 1);
  if (half && (belowHalf != 0 || sticky || (mantissa & 1U) != 0)) ++mantissa;

  if (exponent < -1022) return mantissa;  // a carry into bit 52 yields the smallest normal
  if (mantissa == std::uint64_t{1} << 53) {
    mantissa >>= 1;
    if (++exponent > 1023) return infinityBits;
  }
  return (static_cast<std::uint64_t>(exponent + 1023) << 52) | (mantissa & fractionMask);
}

// significand * 10^exponent, correctly rounded; significand is not zero.
std::uint64_t decimalToDoubleBits(const BigUnsigned& significand, std::int64_t exponent) {
  BigUnsigned dividend = significand;
  BigUnsigned divisor(1);
  if (exponent >= 0) {
    dividend.multiplyByPowerOfTen(exponent);
  } else {
    divisor.multiplyByPowerOfTen(-exponent);
  }
  // Scale so that the quotient has 55 or 56 bits: 53 for the double, the rest for rounding.
  const std::int64_t shift = divisor.bitLength() - dividend.bitLength() + 55;
  if (shift > 0) {
    dividend.shiftLeft(shift);
  } else {
    divisor.shiftLeft(-shift);
  }
  std::uint64_t quotient = 0;
  divisor.shiftLeft(56);
  for (int bit = 56; bit >= 0; --bit) {
    if (dividend.compare(divisor) >= 0) {
      dividend.subtract(divisor);
      quotient |= std::uint64_t{1} << bit;
    }
    divisor.shiftRightOne();
  }
  return roundToDoubleBits(quotient, !dividend.isZero(), -shift);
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
    const std::string_view word = text.substr(i, 3);
    if (word == "INF") return fromBits(negative, infinityBits);
    if (word == "NAN") return fromBits(negative, quietNanBits);
  }

  BigUnsigned significand(0);
  bool anyDigit = false;
  bool point = false;
  std::int64_t significantDigits = 0;  // from the first nonzero digit on
  std::int64_t fractionDigits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      if (point) ++fractionDigits;
      if (significantDigits > 0 || c != '0') {
        significand.multiplyAdd(10U, digitValue(c));
        ++significantDigits;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  // Exponents beyond this bound already lie far outside the double range; holding them there
  // keeps the arithmetic from overflowing on long digit runs.
  constexpr std::int64_t exponentBound = 1000000000000000;
  std::int64_t exponent = 0;
  if (anyDigit && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i) {
      exponent = std::min(exponent * 10 + digitValue(text[i]), exponentBound);
    }
    if (negativeExponent) exponent = -exponent;
  }

  if (significand.isZero()) return fromBits(negative, 0);
  const std::int64_t scale = exponent - fractionDigits;
  const std::int64_t leadingDigitExponent = significantDigits - 1 + scale;
  if (leadingDigitExponent > 309) return fromBits(negative, infinityBits);  // >= 1e309
  if (leadingDigitExponent < -325) return fromBits(negative, 0);            // < 1e-324
  return fromBits(negative, decimalToDoubleBits(significand, scale));
}

std::int32_t truncateToRange(double product) {
  // Taken apart by its bits so that no floating-point setting of the host's thread matters.
  const auto bits = std::bit_cast<std::uint64_t>(product);
  const auto biasedExponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::int32_t exponent = biasedExponent - 1023;
  if (biasedExponent == 0x7FF || exponent < 0 || exponent >= 63) return 0;
  const std::uint64_t mantissa = (bits & fractionMask) | (std::uint64_t{1} << 52);
  const std::uint64_t magnitude =
      exponent >= 52 ? mantissa << (exponent - 52) : mantissa >> (52 - exponent);
  const std::uint64_t truncated = (bits & signBit) != 0 ? 0U - magnitude : magnitude;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(truncated));
}
