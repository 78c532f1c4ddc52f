// The dialog step: the "Make Random Path" dialog over `parentAlias`, its template taken from
// `pluginModule`, editing `parameterTexts`.
#pragma once

// The result when the dialog cannot be made or run (no memory, no template, the dialog call
// failing); nothing was converted.
inline constexpr int dialogFailed = -1;

// Resets the texts to their defaults and runs the dialog. Returns IDCANCEL when the user
// cancelled; IDOK after the confirmed texts were converted into `pathParameters`; or
// `dialogFailed`.
int runParameterDialog();
