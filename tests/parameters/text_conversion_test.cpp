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
