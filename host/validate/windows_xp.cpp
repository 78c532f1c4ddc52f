/*
 * Decides whether an imported function is on the list for its library, and whether a library file
 * name is one that Windows XP SP3 installs. Both lookups lower-case the library name and search a
 * constant array from start to end. The function name is compared byte for byte, so its case
 * counts. Only kernel32.dll, user32.dll and msvcrt.dll have lists, and a name in the msvcrt list
 * may be a data export such as _iob rather than a function. Every other library, whether XP
 * installs it or not, gets libraryUnknown, and isXpSystemLibrary is the only answer given for
 * those.
 */
#include "windows_xp.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

// Name lists, filled to the line width by hand.
// clang-format off
// Documented for Windows 2000 or XP (EncodePointer and DecodePointer for XP SP2). Nothing of
// Vista or later: no slim reader/writer locks, condition variables, one-time initialisation,
// fiber-local storage, GetTickCount64 or the *Ex locale functions.
constexpr std::string_view kernel32[] = {
    "AddAtomA", "AddAtomW", "AddVectoredExceptionHandler", "AreFileApisANSI", "Beep", "CloseHandle",
    "CompareFileTime", "CompareStringA", "CompareStringW", "CopyFileA", "CopyFileW",
    "CreateDirectoryA", "CreateDirectoryW", "CreateEventA", "CreateEventW", "CreateFileA",
    "CreateFileMappingA", "CreateFileMappingW", "CreateFileW", "CreateMutexA", "CreateMutexW",
    "CreatePipe", "CreateProcessA", "CreateProcessW", "CreateSemaphoreA", "CreateSemaphoreW",
    "CreateThread", "CreateToolhelp32Snapshot", "DebugBreak", "DecodePointer",
    "DeleteCriticalSection", "DeleteFileA", "DeleteFileW", "DeviceIoControl",
    "DisableThreadLibraryCalls", "DuplicateHandle", "EncodePointer", "EnterCriticalSection",
    "EnumResourceNamesA", "EnumResourceNamesW", "ExitProcess", "ExitThread",
    "ExpandEnvironmentStringsA", "ExpandEnvironmentStringsW", "FileTimeToLocalFileTime",
    "FileTimeToSystemTime", "FindClose", "FindFirstFileA", "FindFirstFileW", "FindNextFileA",
    "FindNextFileW", "FindResourceA", "FindResourceExA", "FindResourceExW", "FindResourceW",
    "FlushFileBuffers", "FlushInstructionCache", "FormatMessageA", "FormatMessageW",
    "FreeEnvironmentStringsA", "FreeEnvironmentStringsW", "FreeLibrary", "FreeLibraryAndExitThread",
    "FreeResource", "GetACP", "GetCPInfo", "GetCommandLineA", "GetCommandLineW", "GetComputerNameA",
    "GetComputerNameW", "GetConsoleCP", "GetConsoleMode", "GetConsoleOutputCP",
    "GetCurrentDirectoryA", "GetCurrentDirectoryW", "GetCurrentProcess", "GetCurrentProcessId",
    "GetCurrentThread", "GetCurrentThreadId", "GetDateFormatA", "GetDateFormatW",
    "GetDiskFreeSpaceA", "GetDiskFreeSpaceW", "GetDriveTypeA", "GetDriveTypeW",
    "GetEnvironmentStrings", "GetEnvironmentStringsW", "GetEnvironmentVariableA",
    "GetEnvironmentVariableW", "GetExitCodeProcess", "GetExitCodeThread", "GetFileAttributesA",
    "GetFileAttributesExA", "GetFileAttributesExW", "GetFileAttributesW", "GetFileSize",
    "GetFileSizeEx", "GetFileTime", "GetFileType", "GetFullPathNameA", "GetFullPathNameW",
    "GetLastError", "GetLocalTime", "GetLocaleInfoA", "GetLocaleInfoW", "GetLogicalDrives",
    "GetLongPathNameA", "GetLongPathNameW", "GetModuleFileNameA", "GetModuleFileNameW",
    "GetModuleHandleA", "GetModuleHandleExA", "GetModuleHandleExW", "GetModuleHandleW",
    "GetNativeSystemInfo", "GetOEMCP", "GetOverlappedResult", "GetPrivateProfileIntA",
    "GetPrivateProfileStringA", "GetPrivateProfileStringW", "GetProcAddress", "GetProcessHeap",
    "GetProcessTimes", "GetShortPathNameA", "GetShortPathNameW", "GetStartupInfoA",
    "GetStartupInfoW", "GetStdHandle", "GetStringTypeA", "GetStringTypeW", "GetSystemDefaultLangID",
    "GetSystemDirectoryA", "GetSystemDirectoryW", "GetSystemInfo", "GetSystemTime",
    "GetSystemTimeAsFileTime", "GetTempFileNameA", "GetTempFileNameW", "GetTempPathA",
    "GetTempPathW", "GetThreadContext", "GetThreadLocale", "GetThreadPriority", "GetTickCount",
    "GetTimeFormatA", "GetTimeFormatW", "GetTimeZoneInformation", "GetUserDefaultLCID",
    "GetUserDefaultLangID", "GetVersion", "GetVersionExA", "GetVersionExW", "GetVolumeInformationA",
    "GetVolumeInformationW", "GetWindowsDirectoryA", "GetWindowsDirectoryW", "GlobalAlloc",
    "GlobalFree", "GlobalLock", "GlobalMemoryStatus", "GlobalReAlloc", "GlobalSize", "GlobalUnlock",
    "HeapAlloc", "HeapCreate", "HeapDestroy", "HeapFree", "HeapReAlloc", "HeapSize", "HeapValidate",
    "InitializeCriticalSection", "InitializeCriticalSectionAndSpinCount",
    "InterlockedCompareExchange", "InterlockedDecrement", "InterlockedExchange",
    "InterlockedExchangeAdd", "InterlockedIncrement", "IsBadReadPtr", "IsBadWritePtr",
    "IsDBCSLeadByte", "IsDBCSLeadByteEx", "IsDebuggerPresent", "IsProcessorFeaturePresent",
    "IsValidCodePage", "IsValidLocale", "IsWow64Process", "LCMapStringA", "LCMapStringW",
    "LeaveCriticalSection", "LoadLibraryA", "LoadLibraryExA", "LoadLibraryExW", "LoadLibraryW",
    "LoadResource", "LocalAlloc", "LocalFileTimeToFileTime", "LocalFree", "LocalLock",
    "LocalReAlloc", "LocalSize", "LocalUnlock", "LockResource", "MapViewOfFile", "MoveFileA",
    "MoveFileExA", "MoveFileExW", "MoveFileW", "MulDiv", "MultiByteToWideChar", "OpenEventA",
    "OpenEventW", "OpenMutexA", "OpenMutexW", "OpenProcess", "OutputDebugStringA",
    "OutputDebugStringW", "QueryPerformanceCounter", "QueryPerformanceFrequency", "RaiseException",
    "ReadConsoleA", "ReadConsoleW", "ReadFile", "ReleaseMutex", "ReleaseSemaphore",
    "RemoveDirectoryA", "RemoveDirectoryW", "RemoveVectoredExceptionHandler", "ResetEvent",
    "ResumeThread", "RtlUnwind", "SearchPathA", "SearchPathW", "SetConsoleCtrlHandler",
    "SetConsoleMode", "SetCurrentDirectoryA", "SetCurrentDirectoryW", "SetEndOfFile",
    "SetEnvironmentVariableA", "SetEnvironmentVariableW", "SetErrorMode", "SetEvent",
    "SetFileAttributesA", "SetFileAttributesW", "SetFilePointer", "SetFilePointerEx", "SetFileTime",
    "SetHandleCount", "SetLastError", "SetPriorityClass", "SetStdHandle", "SetThreadPriority",
    "SetUnhandledExceptionFilter", "SizeofResource", "Sleep", "SleepEx", "SuspendThread",
    "SwitchToThread", "SystemTimeToFileTime", "TerminateProcess", "TerminateThread", "TlsAlloc",
    "TlsFree", "TlsGetValue", "TlsSetValue", "TryEnterCriticalSection", "UnhandledExceptionFilter",
    "UnmapViewOfFile", "VirtualAlloc", "VirtualFree", "VirtualLock", "VirtualProtect",
    "VirtualQuery", "VirtualUnlock", "WaitForMultipleObjects", "WaitForMultipleObjectsEx",
    "WaitForSingleObject", "WaitForSingleObjectEx", "WideCharToMultiByte", "WriteConsoleA",
    "WriteConsoleW", "WriteFile", "WritePrivateProfileStringA", "WritePrivateProfileStringW",
    "lstrcatA", "lstrcatW", "lstrcmpA", "lstrcmpW", "lstrcmpiA", "lstrcmpiW", "lstrcpyA",
    "lstrcpyW", "lstrcpynA", "lstrcpynW", "lstrlenA", "lstrlenW"
};

// Documented for Windows 2000 or XP; nothing of the DPI, message-filter or touch functions of
// Vista and later.
constexpr std::string_view user32[] = {
    "AdjustWindowRect", "AdjustWindowRectEx", "AppendMenuA", "AppendMenuW", "BeginPaint",
    "BringWindowToTop", "CallNextHookEx", "CallWindowProcA", "CallWindowProcW", "CharLowerA",
    "CharLowerW", "CharNextA", "CharNextW", "CharUpperA", "CharUpperW", "CheckDlgButton",
    "CheckMenuItem", "CheckRadioButton", "ClientToScreen", "ClipCursor", "CloseClipboard",
    "CopyRect", "CreateCaret", "CreateDialogIndirectParamA", "CreateDialogIndirectParamW",
    "CreateDialogParamA", "CreateDialogParamW", "CreateIconIndirect", "CreateMenu",
    "CreatePopupMenu", "CreateWindowExA", "CreateWindowExW", "DefDlgProcA", "DefDlgProcW",
    "DefWindowProcA", "DefWindowProcW", "DeleteMenu", "DestroyCaret", "DestroyCursor",
    "DestroyIcon", "DestroyMenu", "DestroyWindow", "DialogBoxIndirectParamA",
    "DialogBoxIndirectParamW", "DialogBoxParamA", "DialogBoxParamW", "DispatchMessageA",
    "DispatchMessageW", "DrawEdge", "DrawFocusRect", "DrawFrameControl", "DrawIcon", "DrawIconEx",
    "DrawMenuBar", "DrawTextA", "DrawTextExA", "DrawTextExW", "DrawTextW", "EmptyClipboard",
    "EnableMenuItem", "EnableWindow", "EndDialog", "EndPaint", "EnumChildWindows",
    "EnumThreadWindows", "EnumWindows", "EqualRect", "FillRect", "FindWindowA", "FindWindowExA",
    "FindWindowExW", "FindWindowW", "FrameRect", "GetActiveWindow", "GetAncestor",
    "GetAsyncKeyState", "GetCapture", "GetClassInfoA", "GetClassInfoExA", "GetClassInfoExW",
    "GetClassInfoW", "GetClassLongA", "GetClassLongW", "GetClassNameA", "GetClassNameW",
    "GetClientRect", "GetClipboardData", "GetCursor", "GetCursorPos", "GetDC", "GetDCEx",
    "GetDesktopWindow", "GetDialogBaseUnits", "GetDlgCtrlID", "GetDlgItem", "GetDlgItemInt",
    "GetDlgItemTextA", "GetDlgItemTextW", "GetFocus", "GetForegroundWindow", "GetGUIThreadInfo",
    "GetKeyState", "GetKeyboardState", "GetLastActivePopup", "GetMenu", "GetMenuItemCount",
    "GetMenuItemID", "GetMenuState", "GetMessageA", "GetMessagePos", "GetMessageTime",
    "GetMessageW", "GetMonitorInfoA", "GetMonitorInfoW", "GetNextDlgGroupItem", "GetNextDlgTabItem",
    "GetParent", "GetPropA", "GetPropW", "GetScrollInfo", "GetScrollPos", "GetSubMenu",
    "GetSysColor", "GetSysColorBrush", "GetSystemMenu", "GetSystemMetrics", "GetTopWindow",
    "GetUpdateRect", "GetWindow", "GetWindowDC", "GetWindowLongA", "GetWindowLongW",
    "GetWindowPlacement", "GetWindowRect", "GetWindowTextA", "GetWindowTextLengthA",
    "GetWindowTextLengthW", "GetWindowTextW", "GetWindowThreadProcessId", "HideCaret",
    "InflateRect", "InsertMenuA", "InsertMenuW", "InternalGetWindowText", "IntersectRect",
    "InvalidateRect", "InvalidateRgn", "IsChild", "IsClipboardFormatAvailable", "IsDialogMessageA",
    "IsDialogMessageW", "IsDlgButtonChecked", "IsIconic", "IsRectEmpty", "IsWindow",
    "IsWindowEnabled", "IsWindowUnicode", "IsWindowVisible", "IsZoomed", "KillTimer",
    "LoadAcceleratorsA", "LoadAcceleratorsW", "LoadBitmapA", "LoadBitmapW", "LoadCursorA",
    "LoadCursorW", "LoadIconA", "LoadIconW", "LoadImageA", "LoadImageW", "LoadMenuA", "LoadMenuW",
    "LoadStringA", "LoadStringW", "MapDialogRect", "MapVirtualKeyA", "MapVirtualKeyW",
    "MapWindowPoints", "MessageBeep", "MessageBoxA", "MessageBoxW", "MonitorFromPoint",
    "MonitorFromRect", "MonitorFromWindow", "MoveWindow", "MsgWaitForMultipleObjects",
    "MsgWaitForMultipleObjectsEx", "OffsetRect", "OpenClipboard", "PeekMessageA", "PeekMessageW",
    "PostMessageA", "PostMessageW", "PostQuitMessage", "PostThreadMessageA", "PostThreadMessageW",
    "PtInRect", "RedrawWindow", "RegisterClassA", "RegisterClassExA", "RegisterClassExW",
    "RegisterClassW", "RegisterClipboardFormatA", "RegisterClipboardFormatW",
    "RegisterWindowMessageA", "RegisterWindowMessageW", "ReleaseCapture", "ReleaseDC", "RemoveMenu",
    "RemovePropA", "RemovePropW", "ScreenToClient", "ScrollWindowEx", "SendDlgItemMessageA",
    "SendDlgItemMessageW", "SendMessageA", "SendMessageTimeoutA", "SendMessageTimeoutW",
    "SendMessageW", "SetActiveWindow", "SetCapture", "SetClipboardData", "SetCursor",
    "SetCursorPos", "SetDlgItemInt", "SetDlgItemTextA", "SetDlgItemTextW", "SetFocus",
    "SetForegroundWindow", "SetMenu", "SetPropA", "SetPropW", "SetRect", "SetRectEmpty",
    "SetScrollInfo", "SetScrollPos", "SetTimer", "SetWindowLongA", "SetWindowLongW",
    "SetWindowPlacement", "SetWindowPos", "SetWindowTextA", "SetWindowTextW", "SetWindowsHookExA",
    "SetWindowsHookExW", "ShowCaret", "ShowCursor", "ShowWindow", "SystemParametersInfoA",
    "SystemParametersInfoW", "TrackPopupMenu", "TrackPopupMenuEx", "TranslateAcceleratorA",
    "TranslateAcceleratorW", "TranslateMessage", "UnhookWindowsHookEx", "UnionRect",
    "UnregisterClassA", "UnregisterClassW", "UpdateWindow", "ValidateRect", "WaitMessage",
    "WindowFromPoint", "wsprintfA", "wsprintfW", "wvsprintfA", "wvsprintfW"
};

// The C library of Windows XP SP3 (msvcrt.dll 7.0): the standard C functions and the run-time's
// own that mingw-w64's start-up code imports. Not strnlen, wcsnlen, the _s functions, _time32
// or the invalid-parameter handlers, which came with later versions.
constexpr std::string_view msvcrt[] = {
    "__dllonexit", "__getmainargs", "__iob_func", "__lconv_init", "__mb_cur_max", "__p___argc",
    "__p___argv", "__p__commode", "__p__environ", "__p__fmode", "__set_app_type",
    "__setusermatherr", "_amsg_exit", "_beginthreadex", "_cexit", "_commode", "_controlfp",
    "_endthreadex", "_errno", "_exit", "_fileno", "_fmode", "_fpreset", "_ftime64", "_gmtime64",
    "_initterm", "_iob", "_localtime64", "_lock", "_mktime64", "_onexit", "_setjmp", "_snprintf",
    "_snwprintf", "_strdup", "_stricmp", "_strnicmp", "_time64", "_unlock", "_vsnprintf",
    "_vsnwprintf", "_wcsdup", "_wcsicmp", "abort", "abs", "atexit", "atof", "atoi", "atol",
    "bsearch", "calloc", "ceil", "clock", "exit", "fabs", "fclose", "fflush", "fgetc", "fgets",
    "floor", "fmod", "fopen", "fprintf", "fputc", "fputs", "fread", "free", "fseek", "ftell",
    "fwrite", "getenv", "gmtime", "isalnum", "isalpha", "isdigit", "islower", "isspace", "isupper",
    "isxdigit", "labs", "localeconv", "localtime", "longjmp", "malloc", "memchr", "memcmp",
    "memcpy", "memmove", "memset", "mktime", "printf", "putchar", "puts", "qsort", "rand",
    "realloc", "setlocale", "signal", "sprintf", "srand", "sscanf", "strcat", "strchr", "strcmp",
    "strcpy", "strcspn", "strerror", "strftime", "strlen", "strncat", "strncmp", "strncpy",
    "strpbrk", "strrchr", "strspn", "strstr", "strtod", "strtok", "strtol", "strtoul", "time",
    "tolower", "toupper", "vfprintf", "vprintf", "vsprintf", "wcscat", "wcschr", "wcscmp", "wcscpy",
    "wcslen", "wcsncmp", "wcsncpy", "wcsrchr", "wcsstr"
};

// Installed by Windows XP SP3 itself.
constexpr std::string_view systemLibraries[] = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msimg32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll", "winmm.dll",
    "ws2_32.dll"
};
// clang-format on

std::string lower(std::string text) {
  // std::tolower takes an int that must fit unsigned char or be EOF. A plain char above 0x7F is
  // negative where char is signed, so each byte goes through unsigned char first. In the C locale
  // only A to Z change, so "KERNEL32.DLL" becomes "kernel32.dll" and every other byte stays as it
  // was.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The parameter is taken by value, so the case folding works on a copy and never changes the
  // caller's library name.
  return text;
}

// Taking the array by reference keeps its length N in the type. std::begin and std::end then find
// the end of each list without a separate count, and one template serves all four lists of
// different lengths.
template <std::size_t N>
bool listed(const std::string_view (&names)[N], const std::string& name) {
  // std::find compares each std::string_view entry with the std::string through the string
  // comparison operators until one is equal. The alphabetical order of the lists is not used: the
  // search is linear, at most a few hundred comparisons for kernel32.
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

// Examples: ("KERNEL32.DLL", "GetTickCount") gives present, and ("kernel32.dll", "GetTickCount64")
// gives missing. ("kernel32.dll", "gettickcount") is missing too, because only the library name is
// folded. ("advapi32.dll", "RegOpenKeyExA") gives libraryUnknown even though advapi32.dll is on
// the system-library list.
XpImport xpImport(const std::string& library, const std::string& function) {
  // Only a bare file name with its extension matches. "kernel32" without ".dll", or a name with a
  // folder in front, falls through to libraryUnknown.
  const std::string name = lower(library);
  if (name == "kernel32.dll")
    return listed(kernel32, function) ? XpImport::present : XpImport::missing;
  if (name == "user32.dll") return listed(user32, function) ? XpImport::present : XpImport::missing;
  if (name == "msvcrt.dll") return listed(msvcrt, function) ? XpImport::present : XpImport::missing;
  // Reached for every library but the three listed ones, including the other system libraries, so
  // their imported functions are not checked by name here at all.
  return XpImport::libraryUnknown;
}

bool isXpSystemLibrary(const std::string& library) {
  // The list is written in lower case, so folding only the caller's name is enough. An entry with
  // a capital letter would never match.
  return listed(systemLibraries, lower(library));
}
