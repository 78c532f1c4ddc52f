// A small modal dialog that asks the user for one whole number.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// The field that holds the number, for whoever drives the dialog.
inline constexpr int numberPromptFieldId = 101;

// Shows `prompt`, all of it, and a field holding `initial`; the number typed, or none when the
// user cancels. OK refuses what is not a whole number from `minimum` to `maximum` (an optional
// minus sign and digits): the field keeps the text, selected, for the user to mend.
std::optional<std::int64_t> askWholeNumber(HWND owner, const std::wstring& title,
                                           const std::wstring& prompt, std::int64_t initial,
                                           std::int64_t minimum, std::int64_t maximum);
