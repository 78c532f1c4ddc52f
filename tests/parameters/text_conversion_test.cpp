#include "parameters/text_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/floating_point_settings.h"

namespace {

TEST(IntegerConversion, TextsGiveTheirValues) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"10", 10},
      {"007", 7},
      {"  +42", 42},
      {"\t\n\v\f\r 3", 3},
      {"-7", -7},
      {"+ 5", 0},  // white space between sign and digits ends the number
      {"12ab", 12},
      {"ab12", 0},
      {"--3", 0},
      {"\2053", 0},  // 0x85 (octal 205), then 3: no byte from 0x80 up is white space
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},  // 2^31 wraps
      {"-2147483648", INT32_MIN},
      {"4294967297", 1},  // 2^32 + 1
      {"4294967295", -1},
      {"999999999999999", static_cast<std::int32_t>(999999999999999ULL & 0xFFFFFFFFU)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convertIntegerText(c.text), c.value) << '"' << c.text << '"';
}

constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(RatioConversion, TextsGiveTheirRatios) {
  struct Case {
    std::string text;
    double ratio;
  };
  const Case cases[] = {
      {"0.10", 0.10},
      {"", 0.0},
      {".", 0.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e2", 100.0},
      {"1E+2", 100.0},
      {"1e-2", 0.01},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1.5e3x", 1500.0},
      {"e5", 0.0},
      {"0x10", 0.0},
      {"inf", 0.0},
      {"INF", 0.0},  // only directly after a sign
      {"+inf", 0.0},
      {"+IN", 0.0},
      {"-", 0.0},
      {"+N", 0.0},
      {"+INF", infinity},
      {"-INF", -infinity},
      {"+INFINITY", infinity},
      {"1,5", 1.0},
      {"1.2.3", 1.2},
      {" \t-1.5e+1", -15.0},
      {"+ 1", 0.0},
      {"\2001", 0.0},  // 0x80 (octal 200), then 1
      {"-0.5", -0.5},
      {"0.29", 0.29},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0.0},
      {"1.8e308", infinity},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"1.7976931348623158e308", std::numeric_limits<double>::max()},  // rounds down to it
      {"1.7976931348623159e308", infinity},                            // rounds up past it
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062327e-324", 0.0},          // below half the smallest subnormal
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: tie, to even
      {"9007199254740995", 9007199254740996.0},
      {"1e99999999999999999999", infinity},
      {"0e99999", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(convertRatioText(c.text), c.ratio) << '"' << c.text << '"';
}

// Past the digits kept, further digits only tell whether the value lies above them: a tie
// between two doubles is broken by a nonzero digit however far out it stands.
TEST(RatioConversion, DigitsFarOutBreakATie) {
  const std::string halfway =
      "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
  const std::string zeros(900, '0');
  EXPECT_EQ(convertRatioText(halfway), 1.0);
  EXPECT_EQ(convertRatioText(halfway + zeros), 1.0);
  EXPECT_EQ(convertRatioText(halfway + zeros + "1"), std::nextafter(1.0, 2.0));
  EXPECT_EQ(convertRatioText("1" + zeros + "e-900"), 1.0);
  EXPECT_EQ(convertRatioText(zeros + "1" + zeros + ".5e-900"), 1.0);
}

TEST(RatioConversion, SignedNanFormsGiveNotANumber) {
  for (const char* text : {"+NAN", "-NAN", " +NAN5"})
    EXPECT_TRUE(std::isnan(convertRatioText(text))) << text;
  EXPECT_FALSE(std::isnan(convertRatioText("NAN")));
  EXPECT_TRUE(std::signbit(convertRatioText("-NAN")));
}

// A decimal text of the lengths a field holds, with exponents across the whole double range.
std::string randomRatioText(std::mt19937& random) {
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::string text;
  const int digits = pick(1, 17);
  const int pointAt = pick(0, digits);
  for (int d = 0; d < digits; ++d) {
    if (d == pointAt) text += '.';
    text += static_cast<char>('0' + pick(0, 9));
  }
  if (pick(0, 1) == 1) {
    text += 'e';
    text += std::to_string(pick(-340, 310));
  }
  return text;
}

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// The standard library's correctly rounded, locale-free conversion as an oracle.
TEST(RatioConversion, AgreesWithTheStandardLibraryOnRandomTexts) {
  std::mt19937 random(20261212);
  int compared = 0;
  for (int n = 0; n < 20000; ++n) {
    const std::string text = randomRatioText(random);
    double expected = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (error != std::errc() || end != text.data() + text.size()) continue;
    ASSERT_EQ(convertRatioText(text), expected) << '"' << text << '"';
    ++compared;
  }
  EXPECT_GT(compared, 15000);
}

// fast_float divides in floating point only when the thread rounds to nearest, multiplies only
// where the product is exact otherwise, and takes its integer paths for everything else. Texts
// for each of them, short and long, near the range's ends and subnormal, give the bits they
// give under the default settings whatever the host thread left.
TEST(RatioConversion, GivesTheSameBitsUnderEveryFloatingPointSetting) {
  std::vector<std::string> texts = {
      "0.29",
      "0.53",
      "0.7",
      "-0.1",
      "3",
      "1e22",
      "123456789012345e-22",
      "9007199254740993",
      "2.5e-10",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "2.2250738585072011e-308",
      "4.9e-324",
      "2.4703282292062328e-324",
      "-1234.5678e-320",
      "0.000000000000000000012345",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.000000000000000111022302462515654042363166809082031250000000000000000001",
      "123456789012345678901234567890e-40"};
  std::mt19937 random(20261213);
  for (int n = 0; n < 2000; ++n) texts.push_back(randomRatioText(random));
  std::vector<std::uint64_t> expected;
  for (const std::string& text : texts) expected.push_back(bitsOf(convertRatioText(text)));

  for (const FloatingPointSetting& setting : floatingPointSettings) {
    withFloatingPointSetting(setting, [&] {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::uint64_t bits = bitsOf(convertRatioText(texts[i]));
        if (bits != expected[i]) {
          ADD_FAILURE() << setting.name() << ": \"" << texts[i] << "\" gives " << std::hex << bits
                        << " instead of " << expected[i];
        }
      }
    });
  }
}

TEST(RangeTruncation, ProductsGiveTheirRanges) {
  struct Case {
    double ratio;
    double referenceLength;
    std::int32_t range;
  };
  const Case cases[] = {
      {0.10, 100, 10},
      {0.10, 1000, 100},
      {-0.5, 3, -1},  // toward zero, not -2
      {1.9, 1, 1},
      {0.29, 100, 28},  // double products, whatever the x87 precision
      {0.53, 100, 53},
      {123.0, 0, 0},
      {-0.99, 1, 0},
      {infinity, 100, 0},
      {infinity, 0, 0},
      {-infinity, 5, 0},
      {std::nan(""), 100, 0},
      {1.0, std::nan(""), 0},
      {4294967301.0, 1, 5},  // 2^32 + 5: the low 32 bits
      {2147483648.0, 1, INT32_MIN},
      {-2147483649.0, 1, INT32_MAX},
      {9.3e18, 1, 0},  // 2^63 and more
      {-9223372036854775808.0, 1, 0},
      {-9.2e18, 1,
       static_cast<std::int32_t>(
           static_cast<std::uint32_t>(static_cast<std::uint64_t>(-9200000000000000000LL)))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateToRange(c.ratio * c.referenceLength), c.range)
        << c.ratio << " x " << c.referenceLength;
  }
}

// The range of the product rounded to nearest, whatever the host's thread left: the hardware's
// product rounds the host's way and reads a subnormal as 0 under denormals-are-zero.
TEST(RangeOfProduct, IsTheSameUnderEveryFloatingPointSetting) {
  struct Case {
    double ratio;
    double referenceLength;
    std::int32_t range;
  };
  const Case cases[] = {
      {0.29, 100, 28},  // upward the hardware's product is 29
      {0.53, 100, 53},
      {0.7, 10, 7},    // downward and toward zero 6.999999999999999
      {-0.7, 10, -7},  // upward and toward zero -6.999999999999999
      {0.75, 4, 3},    // exactly on a whole number
      {-0.5, 3, -1},
      {4294967301.0, 1, 5},  // 2^32 + 5
      {infinity, 100, 0},
      {std::ldexp(0.75, -1022), std::ldexp(1.5, 1023), 2},  // a subnormal ratio: 2.25
      {0.0, infinity, 0},
      {1e300, 1e300, 0},  // overflows to an infinity
      {9.3e18, 1, 0},     // 2^63 and more
      {std::nan(""), 1, 0},
  };
  int hardwareWrong = 0;
  for (const FloatingPointSetting& setting : floatingPointSettings) {
    withFloatingPointSetting(setting, [&] {
      for (const Case& c : cases) {
        EXPECT_EQ(rangeOfProduct(c.ratio, c.referenceLength), c.range)
            << setting.name() << ": " << c.ratio << " x " << c.referenceLength;
        const volatile double ratio = c.ratio;
        if (truncateToRange(ratio * c.referenceLength) != c.range) ++hardwareWrong;
      }
    });
  }
  EXPECT_GT(hardwareWrong, 0)
      << "no setting changed the hardware's product: the table tests nothing";
}

constexpr std::uint64_t bit(int position) { return std::uint64_t{1} << position; }

// The inverse of an odd number modulo 2^64: the number itself is right in its lowest three bits,
// and each step of Newton's iteration doubles the bits that are right.
std::uint64_t inverseModulo2To64(std::uint64_t odd) {
  std::uint64_t inverse = odd;
  for (int step = 0; step < 5; ++step) inverse *= 2 - odd * inverse;
  return inverse;
}

struct Significands {
  std::uint64_t a, b;
};

// Two significands in [2^52, 2^53) whose exact product has `length` bits (105 or 106) and ends in
// the bits `low`, from bit length - 53 (the last bit a double keeps) down. The product's
// trailing zeros are shared out between a and b; past them, with a's odd part known, b's odd
// part is the rest of `low` divided by it modulo the power of two above those bits. The other
// bits are drawn until the product has its length.
Significands withLowBits(int length, std::uint64_t low) {
  const int fixed = length - 52;
  const int zeros = low == 0 ? fixed : std::countr_zero(low);
  const int oddBits = fixed - zeros;
  const std::uint64_t oddLow = low == 0 ? 0 : low >> zeros;
  std::mt19937_64 random(static_cast<std::uint64_t>(length) << 60 ^ low);
  for (int n = 0;; ++n) {
    const int aZeros = std::min(zeros, n % 53);
    const int bZeros = zeros - aZeros;
    if (bZeros > 52) continue;
    const std::uint64_t a =
        ((bit(52) | (random() & (bit(52) - 1))) & ~(bit(aZeros) - 1)) | bit(aZeros);
    const std::uint64_t solved = oddLow * inverseModulo2To64(a >> aZeros) & (bit(oddBits) - 1);
    const int bBits = 53 - bZeros;  // b >> bZeros lies in [2^(bBits - 1), 2^bBits)
    const std::uint64_t bOdd =
        oddBits >= bBits
            ? solved
            : ((bit(bBits - 1) | (random() & (bit(bBits - 1) - 1))) & ~(bit(oddBits) - 1)) | solved;
    if (bOdd < bit(bBits - 1) || bOdd >= bit(bBits)) continue;
    const std::uint64_t b = bOdd << bZeros;
    // The product's length from its double, with a margin far wider than its rounding.
    const double product = static_cast<double>(a) * static_cast<double>(b) / 0x1p104;
    if (length == 105 ? product < 1.99 : product > 2.01) return {a, b};
  }
}

// The discarded bits of a product below its last kept bit: 0, exactly half a unit of that bit,
// just below half (all set), and for each position of the field below the rounding bit, the
// rounding bit with that one bit (just above half) and that one bit alone (just above the kept
// value).
std::vector<std::uint64_t> discardedPatterns(int rounding) {
  std::vector<std::uint64_t> patterns = {0, bit(rounding), bit(rounding) - 1};
  for (int k = 0; k < rounding; ++k) {
    patterns.push_back(bit(rounding) | bit(k));
    patterns.push_back(bit(k));
  }
  return patterns;
}

// Ties go to the even neighbour; anything above half rounds up.
bool roundsUp(std::uint64_t discarded, int rounding, std::uint64_t lastKept) {
  return (discarded & bit(rounding)) != 0 && (discarded != bit(rounding) || lastKept == 1);
}

// Normal products built, not sampled, at every rounding boundary: for both lengths an exact
// product of two significands has, with the last kept bit even and odd, each discarded pattern.
// Random products almost never have all but one of some 50 discarded bits clear, so a sticky
// field that misses one of its positions passes half a million of them and fails here.
TEST(ProductToNearest, RoundsAtEveryBoundaryOfTheDiscardedBits) {
  for (const int length : {105, 106}) {
    const int rounding = length - 54;  // the product's bit just below the 53 kept
    for (const std::uint64_t lastKept : {0U, 1U}) {
      for (const std::uint64_t discarded : discardedPatterns(rounding)) {
        const std::uint64_t low = lastKept << (rounding + 1) | discarded;
        const auto [a, b] = withLowBits(length, low);
        ASSERT_EQ(a * b & (bit(rounding + 2) - 1), low);
        // Scaled so that the last kept bit is the product's units: its range is the rounded
        // significand's low 32 bits, of which the product's low 64 bits tell the lowest 11 or 12.
        const double x = static_cast<double>(a);
        const double y = std::ldexp(static_cast<double>(b), -(rounding + 1));
        const std::uint64_t truncated = (a * b) >> (rounding + 1);
        const std::uint64_t known = bit(63 - rounding) - 1;
        const std::uint64_t expected =
            truncated + (roundsUp(discarded, rounding, lastKept) ? 1 : 0);
        EXPECT_EQ(static_cast<std::uint32_t>(rangeOfProduct(x, y)) & known, expected & known)
            << std::hex << "significands " << a << " x " << b << ", discarded bits " << discarded;
        EXPECT_EQ(bitsOf(productToNearest(x, y)), bitsOf(x * y))
            << std::hex << "significands " << a << " x " << b << ", discarded bits " << discarded;
      }
    }
  }
}

// Below the smallest normal a result keeps fewer bits, down to none, and the rounding bit moves
// up the product. With a = 2^52 the product's top 53 bits are b, so every pattern of the
// discarded bits can be put in b, for each number of bits kept.
TEST(ProductToNearest, RoundsAtEveryBoundaryOfASubnormalResult) {
  for (int kept = 0; kept <= 52; ++kept) {
    const int rounding = 52 - kept;  // of b's bits
    for (const std::uint64_t lastKept : {0U, 1U}) {
      for (const std::uint64_t discarded : discardedPatterns(rounding)) {
        const std::uint64_t b = bit(52) | lastKept << (rounding + 1) | discarded;
        // Patterns that b's leading bit contradicts: it is the last kept bit when one is kept,
        // the rounding bit when none is.
        if (b >= bit(53) || (b & (bit(rounding + 1) - 1)) != discarded ||
            (kept > 0 && (b >> (rounding + 1) & 1) != lastKept)) {
          continue;
        }
        // The leading bit's exponent that leaves `kept` bits, split between two normal factors.
        const int exponent = kept - 1075;
        const double x = std::ldexp(1.0, exponent / 2);
        const double y = std::ldexp(static_cast<double>(b), exponent - exponent / 2 - 52);
        const std::uint64_t significand = kept > 0 ? b >> (rounding + 1) : 0;
        const std::uint64_t expected =
            significand + (roundsUp(discarded, rounding, significand & 1) ? 1 : 0);
        EXPECT_EQ(bitsOf(productToNearest(x, y)), expected)
            << std::hex << kept << " bits kept of " << b;
        EXPECT_EQ(bitsOf(x * y), expected) << "the hardware disagrees with the construction";
      }
    }
  }
}

// Pairs of every kind of double (zeros, subnormals, normals, infinities, NaNs), with fractions
// short enough, at times, for exact products and ties, and exponents aimed, half of the time,
// at products in the subnormal range or past the largest double.
TEST(ProductToNearest, MatchesTheHardwareProductInTheDefaultSettings) {
  std::mt19937_64 random(20261214);
  auto below = [&random](std::uint64_t n) { return random() % n; };
  auto randomDouble = [&](std::uint64_t biasedExponent) {
    std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t kind = below(3);
    if (kind == 1) fraction &= 0xF;
    if (kind == 2) fraction &= 0xF000000000001;
    return std::bit_cast<double>((random() & (std::uint64_t{1} << 63)) | biasedExponent << 52 |
                                 fraction);
  };
  int subnormal = 0, overflowed = 0, underflowed = 0;
  for (int n = 0; n < 500000; ++n) {
    const std::uint64_t exponentA = below(2048);
    std::uint64_t exponentB = below(2048);
    if (below(2) == 0) {
      const std::int64_t target = below(2) == 0 ? -1080 + static_cast<std::int64_t>(below(70))
                                                : 1012 + static_cast<std::int64_t>(below(16));
      exponentB = static_cast<std::uint64_t>(
          std::clamp<std::int64_t>(target + 2046 - static_cast<std::int64_t>(exponentA), 0, 2047));
    }
    const double a = randomDouble(exponentA), b = randomDouble(exponentB);
    const double hardware = a * b;
    const double product = productToNearest(a, b);
    if (std::isnan(hardware)) {
      ASSERT_TRUE(std::isnan(product)) << std::hexfloat << a << " x " << b;
      continue;
    }
    ASSERT_EQ(bitsOf(product), bitsOf(hardware))
        << std::hexfloat << a << " x " << b << ": " << product << " instead of " << hardware;
    if (!std::isfinite(a) || !std::isfinite(b) || a == 0 || b == 0) continue;
    if (std::isinf(hardware)) ++overflowed;
    if (hardware == 0) ++underflowed;
    if (std::fpclassify(hardware) == FP_SUBNORMAL) ++subnormal;
  }
  EXPECT_GT(subnormal, 10000);
  EXPECT_GT(overflowed, 10000);
  EXPECT_GT(underflowed, 10000);
}

}  // namespace
