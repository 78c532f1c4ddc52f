// The four parameter texts: the dialog's transfer buffer, their defaults and their conversion.
#pragma once

#include <cstddef>
#include <string_view>

// Four consecutive 16-byte fields, each an 8-bit text of at most 15 characters closed by a
// zero byte. The dialog's transfer fills them by position, so their order is the edits' order.
struct ParameterTexts {
  char vertexText[16];
  char ratioXText[16];
  char ratioYText[16];
  char ratioZText[16];
};
static_assert(sizeof(ParameterTexts) == 64);
static_assert(offsetof(ParameterTexts, ratioXText) == 16);
static_assert(offsetof(ParameterTexts, ratioYText) == 32);
static_assert(offsetof(ParameterTexts, ratioZText) == 48);

extern ParameterTexts parameterTexts;

// "10" and three times "0.10". Bytes after each closing zero are left as they were.
void resetParameterTexts();

// Converts `parameterTexts` into `pathParameters`, reading the host's reference length
// through `hostInterface` once per axis.
void convertParameterTexts();

// A field's text: up to its closing zero, and never past the field even if it has none.
std::string_view fieldText(const char (&field)[16]);
