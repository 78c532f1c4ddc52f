// The integer conversion against the oracle, which works in 64 bits and reduces modulo
// 2^32 at every step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parameters/text_conversion.h"
#include "oracle/text_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (convertIntegerText(text) != oracle::integerText(text)) std::abort();
  return 0;
}
