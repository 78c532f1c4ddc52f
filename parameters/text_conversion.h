// Conversion of the dialog's texts into numbers. Nothing is rejected: every text yields a
// number, by rules that depend on neither the process locale nor the floating-point settings.
#pragma once

#include <cstdint>
#include <string_view>

// Leading white space, one optional sign, decimal digits in 32-bit arithmetic that wraps
// modulo 2^32. No digit gives 0; the first non-digit ends the number.
std::int32_t convertIntegerText(std::string_view text);

// The ratio grammar: white space, one optional sign, then "INF" or "NAN" directly after a sign,
// or a mantissa of digits with at most one full stop and an optional exponent ("e" without
// digits is exponent 0). Correctly rounded to the nearest double; beyond the double range it
// is an infinity of its sign, below it 0.
double convertRatioText(std::string_view text);

// The low 32 bits of the product's truncation toward zero to 64 bits; 0 for a NaN or a
// magnitude of 2^63 or more.
std::int32_t truncateToRange(double product);

// a * b rounded to the nearest double, ties to even, with subnormals, overflow to an infinity
// and signed zeros: the hardware's product in its default settings, computed in integers so
// that no rounding mode, flush-to-zero or denormals-are-zero that the host's thread has set
// changes it. A NaN product is a quiet NaN; its sign and payload are unspecified.
double productToNearest(double a, double b);

// A ratio's range: the truncation of its product to nearest with the reference length.
std::int32_t rangeOfProduct(double ratio, double referenceLength);
