#include "parameters/text_conversion.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
std::uint32_t digitValue(char c) { return static_cast<std::uint32_t>(c - '0'); }

std::size_t skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

// Correct rounding never needs more than about 770 significant digits: further digits only
// tell whether the value lies above the digits kept. Keeping 800 bounds every number below.
constexpr std::int64_t keptDigitsLimit = 800;

// Just enough arbitrary-precision arithmetic to divide two exact decimal values, in storage of
// fixed size: no allocation, and no floating-point operation whose result could depend on the
// host thread's settings. The largest number is a divisor of 10^1126 shifted left by 56 bits,
// under 3800 bits.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint32_t value) {
    if (value != 0) limbs_[size_++] = value;
  }

  bool isZero() const { return size_ == 0; }

  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
  }

  void multiplyByPowerOfTen(std::int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) multiplyAdd(1000000000U, 0);
    for (; exponent > 0; --exponent) multiplyAdd(10U, 0);
  }

  std::int64_t bitLength() const {
    if (size_ == 0) return 0;
    return static_cast<std::int64_t>(size_ * 32) - std::countl_zero(limbs_[size_ - 1]);
  }

  void shiftLeft(std::int64_t bits) {
    if (isZero() || bits <= 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const auto part = static_cast<unsigned>(bits % 32);
    std::uint32_t carry = 0;
    if (part != 0) {
      for (std::size_t i = 0; i < size_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = (limb << part) | carry;
        carry = limb >> (32 - part);
      }
    }
    if (carry != 0) push(carry);
    if (whole == 0) return;
    if (size_ + whole > capacity) std::abort();
    for (std::size_t i = size_; i-- > 0;) limbs_[i + whole] = limbs_[i];
    for (std::size_t i = 0; i < whole; ++i) limbs_[i] = 0;
    size_ += whole;
  }

  void shiftRightOne() {
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint32_t high = i + 1 < size_ ? limbs_[i + 1] << 31 : 0U;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }

  int compare(const BigUnsigned& other) const {
    if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
    for (std::size_t i = size_; i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // Requires *this >= other.
  void subtract(const BigUnsigned& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t subtrahend = (i < other.size_ ? other.limbs_[i] : 0U) + borrow;
      const std::uint64_t limb = limbs_[i];
      borrow = limb < subtrahend ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limb + (borrow << 32) - subtrahend);
    }
    trim();
  }

 private:
  static constexpr std::size_t capacity = 128;

  // The bounds above keep every number within capacity; past it the arithmetic would be wrong,
  // so stopping is the only honest course.
  void push(std::uint32_t limb) {
    if (size_ == capacity) std::abort();
    limbs_[size_++] = limb;
  }

  void trim() {
    while (size_ != 0 && limbs_[size_ - 1] == 0) --size_;
  }

  std::uint32_t limbs_[capacity];
  std::size_t size_ = 0;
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
    if (text.size() - i >= 3) {
      const std::string_view word(text.data() + i, 3);
      if (word == "INF") return fromBits(negative, infinityBits);
      if (word == "NAN") return fromBits(negative, quietNanBits);
    }
  }

  BigUnsigned significand(0);
  bool anyDigit = false;
  bool point = false;
  std::int64_t keptDigits = 0;             // in the significand, from the first nonzero digit on
  std::int64_t fractionDigits = 0;         // kept digits and leading zeros after the point
  std::int64_t droppedIntegerDigits = 0;   // beyond the kept digits, before the point
  bool droppedNonZero = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      const bool significant = keptDigits > 0 || c != '0';
      if (!significant || keptDigits < keptDigitsLimit) {
        if (significant) {
          significand.multiplyAdd(10U, digitValue(c));
          ++keptDigits;
        }
        if (point) ++fractionDigits;
      } else {
        if (!point) ++droppedIntegerDigits;
        droppedNonZero = droppedNonZero || c != '0';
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
  std::int64_t scale = exponent - fractionDigits + droppedIntegerDigits;
  const std::int64_t leadingDigitExponent = keptDigits - 1 + scale;
  if (leadingDigitExponent > 309) return fromBits(negative, infinityBits);  // >= 1e309
  if (leadingDigitExponent < -325) return fromBits(negative, 0);            // < 1e-324
  if (droppedNonZero) {
    // A last digit that stands for "more than the digits kept, less than the next value".
    significand.multiplyAdd(10U, 1U);
    --scale;
  }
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
