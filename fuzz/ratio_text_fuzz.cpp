// The ratio conversion against glibc's strtod in the "C" locale, applied to the part of the text
// that the oracle's grammar accepts; the range truncation against the oracle's; and
// the integer product to nearest, and the range it gives, against the hardware's product.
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
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

#include "parameters/text_conversion.h"
#include "oracle/text_model.h"

namespace {

locale_t cLocale = nullptr;

using oracle::AcceptedRatio;
using oracle::RatioForm;

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Reference lengths that put the ratio's products everywhere: whole, fractional and negative,
// past the largest double, into the subnormal range, and against a zero and an infinity.
constexpr double referenceLengths[] = {
    1.0,   10.0,   100.0,    0.1, -3.7,
    1e300, 1e-300, 4.9e-324, 0.0, std::numeric_limits<double>::infinity(),
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (cLocale == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double ratio = convertRatioText(text);
  const AcceptedRatio accepted = oracle::acceptedRatio(text);
  switch (accepted.form) {
    case RatioForm::noDigits:
      if (ratio != 0.0) std::abort();
      break;
    case RatioForm::infinity:
      if (!std::isinf(ratio) || std::signbit(ratio) != accepted.negative) std::abort();
      break;
    case RatioForm::notANumber:
      if (!std::isnan(ratio) || std::signbit(ratio) != accepted.negative) std::abort();
      break;
    case RatioForm::number: {
      char* end = nullptr;
      const double expected = strtod_l(accepted.number.c_str(), &end, cLocale);
      // The oracle's own reading of the grammar must agree with strtod on where the number ends.
      if (end != accepted.number.c_str() + accepted.number.size()) std::abort();
      if (!sameBits(ratio, expected)) std::abort();
      break;
    }
  }
  if (truncateToRange(ratio) != oracle::truncatedRange(ratio)) std::abort();
  for (const double referenceLength : referenceLengths) {
    const double hardware = ratio * referenceLength;  // this process keeps the default settings
    const double product = productToNearest(ratio, referenceLength);
    if (std::isnan(hardware) ? !std::isnan(product) : !sameBits(product, hardware)) std::abort();
    if (rangeOfProduct(ratio, referenceLength) != oracle::truncatedRange(hardware)) std::abort();
  }
  return 0;
}
