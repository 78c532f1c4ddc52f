// The integer conversion against a reference that works in 64 bits and reduces modulo 2^32
// only at the end of every step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parameters/text_conversion.h"

namespace {

std::int32_t referenceInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10 + (text[i] - '0')) % (std::int64_t{1} << 32);
  }
  if (negative) value = (std::int64_t{1} << 32) - value;
  value %= std::int64_t{1} << 32;
  if (value >= std::int64_t{1} << 31) value -= std::int64_t{1} << 32;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (convertIntegerText(text) != referenceInteger(text)) std::abort();
  return 0;
}
