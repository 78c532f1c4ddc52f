// What a plug-in may import to load on Windows XP SP3, the oldest Windows its hosts run on.
//
// The loader of a Windows that lacks one imported function refuses the whole library, so every
// function a plug-in imports from KERNEL32, USER32 and msvcrt is looked up in lists of the
// functions whose documented minimum version is Windows XP SP3 or older. The lists hold what
// plug-ins of this kind use, not every export: a function missing from them is reported, and
// belongs on them only once its documentation names XP SP3 or earlier.
#pragma once

#include <string>

enum class XpImport {
  present,        // on the list of its library
  missing,        // its library is listed, the function is not
  libraryUnknown  // a library whose functions are not listed
};

XpImport xpImport(const std::string& library, const std::string& function);

// A library that Windows XP SP3 itself installs in its system folder.
bool isXpSystemLibrary(const std::string& library);

// The newest subsystem and operating system version a loader of Windows XP (5.1) accepts.
inline constexpr unsigned xpMajorVersion = 5;
inline constexpr unsigned xpMinorVersion = 1;
