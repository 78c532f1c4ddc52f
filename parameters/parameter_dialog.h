// The dialog step: the "Make Random Path" dialog over `parentAlias`, its template taken from
// `pluginModule`, editing `parameterTexts`.
#pragma once

// Resets the texts to their defaults and runs the dialog. Returns IDCANCEL when the user
// cancelled; otherwise IDOK, after the confirmed texts were converted into `pathParameters`.
// Throws when the user-interface layer cannot make or run the dialog.
int runParameterDialog();
