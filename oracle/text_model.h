// The dialog's texts turned into path parameters, written from the rules alone and sharing no
// code with the plug-in: the integer text, the ratio grammar (whose number a correctly rounding
// C library reads), the product with the reference length and its truncation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "oracle/path_model.h"

namespace oracle {

// Leading white space, one optional sign, digits in 32-bit arithmetic that wraps.
std::int32_t integerText(std::string_view text);

enum class RatioForm { number, noDigits, infinity, notANumber };

struct AcceptedRatio {
  RatioForm form = RatioForm::noDigits;
  bool negative = false;
  std::string number;  // for RatioForm::number: sign, mantissa and exponent as the text has them
};

// Which leading part of the text the ratio grammar takes, and as what.
AcceptedRatio acceptedRatio(std::string_view text);

// The ratio as the nearest double; an infinity of its sign beyond the double range, 0 below it.
double ratioText(std::string_view text);

// The low 32 bits of the product's truncation toward zero to 64 bits; 0 for NaN and for
// magnitudes of 2^63 and more.
std::int32_t truncatedRange(double product);

// The ratio times the reference length as a double product rounded to nearest, truncated.
std::int32_t rangeText(std::string_view text, double referenceLength);

Parameters convertTexts(std::string_view vertexText, std::string_view ratioX,
                        std::string_view ratioY, std::string_view ratioZ, double referenceLength);

}  // namespace oracle
