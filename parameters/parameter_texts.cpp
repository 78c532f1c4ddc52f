/*
 * Holds the dialog's four text fields, writes their defaults and turns them into path parameters:
 * the vertex text becomes an integer, and each ratio becomes its rounded product with the host's
 * reference length, truncated.
 */
#include "parameters/parameter_texts.h"

#include <cstring>

#include "parameters/text_conversion.h"
#include "path/random_path.h"
#include "plugin/plugin_state.h"

ParameterTexts parameterTexts = {};

namespace {

template <std::size_t N>
void writeText(char (&field)[16], const char (&text)[N]) {
  // The literal's closing zero is copied too, so it must fit: "0.10" takes 5 bytes.
  static_assert(N <= 16);
  std::memcpy(field, text, N);
}

std::int32_t convertRange(const char (&field)[16]) {
  // With reference length 1000, "0.10" gives the product 100.0 and a range of 100.
  return rangeOfProduct(convertRatioText(fieldText(field)), *hostInterface->referenceLength);
}

}  // namespace

std::string_view fieldText(const char (&field)[16]) {
  // A field without a zero byte yields all 16 bytes as text.
  const void* end = std::memchr(field, '\0', sizeof field);
  const std::size_t length = end == nullptr
                                 ? sizeof field
                                 : static_cast<std::size_t>(static_cast<const char*>(end) - field);
  return std::string_view(field, length);
}

void resetParameterTexts() {
  writeText(parameterTexts.vertexText, "10");
  writeText(parameterTexts.ratioXText, "0.10");
  writeText(parameterTexts.ratioYText, "0.10");
  writeText(parameterTexts.ratioZText, "0.10");
}

void convertParameterTexts() {
  pathParameters.vertexTotal = convertIntegerText(fieldText(parameterTexts.vertexText));
  pathParameters.rangeX = convertRange(parameterTexts.ratioXText);
  pathParameters.rangeY = convertRange(parameterTexts.ratioYText);
  pathParameters.rangeZ = convertRange(parameterTexts.ratioZText);
}
