// The file itself, read without running it: what a Windows XP SP3 loader needs of it, what it
// exports, and how far it is hardened.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "checks.h"
#include "host/common/pe_image.h"
#include "host/common/plugin_file.h"
#include "host/common/plugin_library.h"
#include "host/common/text.h"
#include "resources/resource_ids.h"
#include "windows_xp.h"

namespace {

// Joins the items with ", " between them, so {"a", "b"} gives "a, b" and an empty vector gives an
// empty string, which callers replace with "none" where that matters.
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// What an XP SP3 loader reads of the headers and would refuse, or would load but break: a newer
// subsystem or system version, directories it does not know, and thread-local data, for which
// it makes no room in a library loaded after the process started.
std::string xpHeaderProblem(const PeImage& pe) {
  // Only the first problem found is returned, in the order below, so a file with both a newer
  // subsystem and thread-local data reports just the subsystem.
  const IMAGE_OPTIONAL_HEADER32& optional = pe.optionalHeader();
  // Compares major first and minor only on a tie: against the 5.1 the messages give, 6.0 fails on
  // major, 5.2 on minor, and 5.1 or 4.0 pass.
  const auto newer = [](unsigned major, unsigned minor) {
    return major > xpMajorVersion || (major == xpMajorVersion && minor > xpMinorVersion);
  };
  const auto version = [](unsigned major, unsigned minor) {
    return std::to_string(major) + "." + std::to_string(minor);
  };
  if (newer(optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)) {
    return "subsystem version " +
           version(optional.MajorSubsystemVersion, optional.MinorSubsystemVersion) +
           " is newer than Windows XP's 5.1 (link with --subsystem windows:5.01)";
  }
  if (newer(optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion)) {
    return "operating system version " +
           version(optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion) +
           " is newer than Windows XP's 5.1";
  }
  // Directories beyond the standard count are ones this loader cannot know, so their presence
  // alone is refused.
  if (optional.NumberOfRvaAndSizes > IMAGE_NUMBEROF_DIRECTORY_ENTRIES) {
    return std::to_string(optional.NumberOfRvaAndSizes) +
           " data directories, more than the 16 a loader knows";
  }
  // The COM descriptor directory is set only in managed images, which need a run-time the plug-in
  // host does not load.
  if (pe.directory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR).VirtualAddress != 0)
    return "a .NET run-time header";
  // The last of the standard directories is reserved and must stay zero.
  if (pe.directory(IMAGE_NUMBEROF_DIRECTORY_ENTRIES - 1).VirtualAddress != 0)
    return "the reserved data directory is used";
  const IMAGE_DATA_DIRECTORY tls = pe.directory(IMAGE_DIRECTORY_ENTRY_TLS);
  if (tls.VirtualAddress != 0) {
    // read yields nothing when the directory's address does not map into the file, which is
    // reported instead of reading past it.
    const auto directory = pe.read<IMAGE_TLS_DIRECTORY32>(tls.VirtualAddress);
    if (!directory) return "the thread-local storage directory lies outside the file";
    // Done in 64 bits so that End minus Start plus the zero fill cannot wrap at 32 bits; for
    // example a span of 4 with no fill passes, while 12 fails with "12 bytes".
    const std::uint64_t data = std::uint64_t{directory->EndAddressOfRawData} -
                               directory->StartAddressOfRawData + directory->SizeOfZeroFill;
    // mingw-w64's run-time marks the start and the end of the section with one byte each.
    if (data > 8)
      return std::to_string(data) +
             " bytes of thread-local data, which XP does not set up for a loaded library";
  }
  // An empty string means the headers pass; binaryImage tests it with empty().
  return {};
}

// How far the image is hardened, each as the loader sees it.
struct Hardening {
  bool relocatable = false;  // base relocations, so that it can load anywhere
  bool aslr = false;         // DYNAMIC_BASE: loaded at a random base where the system can
  bool dep = false;          // NX_COMPAT: its data cannot run as code
  bool noSeh = false;        // declares that it has no structured exception handlers
  bool safeSeh = false;      // or lists them, so that no other can be called
};

// Reads each flag from the headers only, with nothing loaded, so it serves both the plug-in check
// and vagrel.dll's.
Hardening hardeningOf(const PeImage& pe) {
  Hardening h;
  const WORD flags = pe.optionalHeader().DllCharacteristics;
  // Needs both: the stripped flag clear and a non-empty relocation directory, since either alone
  // leaves nothing to apply at another base.
  h.relocatable = (pe.fileHeader().Characteristics & IMAGE_FILE_RELOCS_STRIPPED) == 0 &&
                  pe.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size != 0;
  h.aslr = (flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) != 0;
  h.dep = (flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) != 0;
  h.noSeh = (flags & IMAGE_DLLCHARACTERISTICS_NO_SEH) != 0;
  const IMAGE_DATA_DIRECTORY config = pe.directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
  if (config.VirtualAddress != 0) {
    if (const auto load = pe.read<IMAGE_LOAD_CONFIG_DIRECTORY32>(config.VirtualAddress)) {
      // An older, shorter load-config structure ends before the SafeSEH fields, so its Size must
      // reach past the four-byte SEHandlerCount before the table counts; an unreadable directory
      // leaves safeSeh false.
      h.safeSeh = load->Size >= offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount) + 4 &&
                  load->SEHandlerTable != 0;
    }
  }
  return h;
}

// The version resource as resources/vagrel.rc writes it: the numbers of resource_ids.h, and one
// block of strings, Japanese (0x0411) in the Shift-JIS code page (932).
constexpr DWORD versionHigh = VAGREL_VERSION_MAJOR << 16 | VAGREL_VERSION_MINOR;
// The fixed version splits the four numbers into two DWORDs, the first of each pair in the high 16
// bits: patch 3 and tweak 4 give 0x00030004, as dwFileVersionLS holds them.
constexpr DWORD versionLow = VAGREL_VERSION_PATCH << 16 | VAGREL_VERSION_TWEAK;
const std::string versionNumbers =
    std::to_string(VAGREL_VERSION_MAJOR) + "." + std::to_string(VAGREL_VERSION_MINOR) + "." +
    std::to_string(VAGREL_VERSION_PATCH) + "." + std::to_string(VAGREL_VERSION_TWEAK);
constexpr WORD resourceLanguage = 0x0411;
constexpr WORD resourceCodePage = 932;
// Formats language then code page as eight upper-case hex digits, 0411 and 03A4 giving "041103A4",
// the name of the StringFileInfo block; the ninth byte holds the terminator.
const std::string stringBlock = [] {
  char block[9];
  std::snprintf(block, sizeof block, "%04X%04X", resourceLanguage, resourceCodePage);
  return std::string(block);
}();

// NO_SEH is named ahead of a SafeSEH table, so an image with both reads as "none declared".
std::string describe(const Hardening& h) {
  return std::string("relocatable ") + (h.relocatable ? "yes" : "no") + ", ASLR " +
         (h.aslr ? "yes" : "no") + ", DEP " + (h.dep ? "yes" : "no") + ", SEH " +
         (h.noSeh     ? "none declared (NO_SEH)"
          : h.safeSeh ? "a SafeSEH table"
                      : "not declared");
}

}  // namespace

Verdict binaryImage(CheckContext& c) {
  checking(hostrule::importsWhatXpHas);
  // Each failure below returns at once, so a plug-in is only ever told its first problem.
  const PeImage pe = PeImage::fromFile(widen(c.pluginPath));
  // Any parse problem, a machine other than i386, or a missing DLL flag ends the check;
  // problemBeforeLoading gives a more exact reason where it finds one, else the generic text is
  // used.
  if (pe.problem() != PeImage::Problem::none ||
      pe.fileHeader().Machine != IMAGE_FILE_MACHINE_I386 ||
      (pe.fileHeader().Characteristics & IMAGE_FILE_DLL) == 0) {
    const std::wstring why = problemBeforeLoading(widen(c.pluginPath));
    return fail(hostrule::importsWhatXpHas,
                c.moduleName + " " + (why.empty() ? "is not a 32-bit DLL" : narrow(why)));
  }
  const std::vector<std::string> exports = pe.exportedNames();
  // The entry export is checked before the headers, so a file without it fails under exportsEntry
  // even when its headers also fail.
  if (std::find(exports.begin(), exports.end(), pluginEntryName) == exports.end()) {
    return fail(hostrule::exportsEntry,
                "the exports are " + (exports.empty() ? std::string("none") : join(exports)) +
                    "; it has no " + pluginEntryName + ": " + entryExportAdvice);
  }
  if (const std::string problem = xpHeaderProblem(pe); !problem.empty())
    return fail(hostrule::importsWhatXpHas, problem);

  std::vector<std::string> libraries;
  std::vector<std::string> unlisted;
  std::size_t functions = 0;
  // libraries keeps each library once in first-seen order for the summary, while functions counts
  // every import, looked up or not.
  for (const PeImage::Import& import : pe.imports()) {
    if (std::find(libraries.begin(), libraries.end(), import.library) == libraries.end()) {
      libraries.push_back(import.library);
    }
    ++functions;
    const std::string what =
        import.library + " " +
        (import.function.empty() ? "ordinal " + std::to_string(import.ordinal) : import.function);
    // Libraries outside the XP system list are not looked up; they go into the note instead of
    // failing.
    if (!isXpSystemLibrary(import.library)) {
      unlisted.push_back(what);
      continue;
    }
    // A system import by ordinal alone fails, since its number cannot be matched against the XP
    // export list.
    if (import.function.empty()) {
      return fail(hostrule::importsWhatXpHas,
                  "imports " + what + " by number, which differs between Windows versions");
    }
    // An XP system library without its own export list is noted, like a library of the plug-in's
    // own, rather than failing.
    switch (xpImport(import.library, import.function)) {
      case XpImport::present: break;
      case XpImport::missing:
        return fail(hostrule::importsWhatXpHas,
                    "imports " + what + ", which Windows XP SP3 does not export");
      case XpImport::libraryUnknown: unlisted.push_back(what); break;
    }
  }
  // Run after the import walk, so a bad import is reported before a library that cannot be found.
  if (const std::wstring missing = missingLibrary(widen(c.pluginPath)); !missing.empty())
    return fail(hostrule::importsWhatXpHas, "needs " + narrow(missing) + ", which is missing");
  if (!unlisted.empty()) {
    reportNote("not looked up (libraries of the plug-in's own, or without a list here): " +
               join(unlisted));
  }
  // Hardening is only noted here; it fails nothing for a plug-in, unlike in vagrelLibrary.
  const Hardening hardening = hardeningOf(pe);
  reportNote("hardening: " + describe(hardening));
  return pass("PE32 i386 DLL; exports " + join(exports) + "; " + std::to_string(functions) +
              " functions imported from " + join(libraries) +
              ", each system one exported by Windows XP SP3; headers an XP loader takes");
}

// A stricter check for vagrel.dll itself; its failures name no host rule, which is why each passes
// nullptr.
Verdict vagrelLibrary(CheckContext& c) {
  const PeImage pe = PeImage::fromFile(widen(c.pluginPath));
  if (pe.problem() != PeImage::Problem::none) return fail(nullptr, "not a PE32 image");
  std::vector<std::string> exports = pe.exportedNames();
  // Sorted so that the comparison with the sorted list ignores export order, while exact equality
  // also rejects any extra export.
  std::sort(exports.begin(), exports.end());
  const std::vector<std::string> vagrelExports = {"DllEntryPoint", pluginEntryName};  // sorted
  if (exports != vagrelExports) {
    return fail(nullptr, "the exports are " + join(exports) + "; Vagrel's are " +
                             join(vagrelExports) + ", nothing else");
  }
  const std::string exportName = pe.exportedLibraryName();
  if (exportName != "vagrel.dll")
    return fail(nullptr, "the export table names the library " + exportName + ", not vagrel.dll");
  const Hardening h = hardeningOf(pe);
  // SafeSEH is not required, since NO_SEH, which is, already declares there are no handlers.
  if (!h.relocatable || !h.aslr || !h.dep || !h.noSeh) {
    return fail(nullptr, "hardening " + describe(h) +
                             "; vagrel.dll is built with every one of these that loads on XP");
  }
  // The version resource, item by item.
  DWORD handle = 0;
  const std::wstring path = widen(c.pluginPath);
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  std::vector<char> info(size);
  // A size of zero means no resource; the short circuit keeps the empty buffer from being filled.
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
    return fail(nullptr, "no version resource");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path "\" yields the VS_FIXEDFILEINFO part.
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr) {
    return fail(nullptr, "the version resource has no fixed part");
  }
  // The product version must equal the file version, and flags and dates must be zero, exactly as
  // the resource script writes them.
  if (fixed->dwFileVersionMS != versionHigh || fixed->dwFileVersionLS != versionLow ||
      fixed->dwProductVersionMS != versionHigh || fixed->dwProductVersionLS != versionLow ||
      fixed->dwFileFlagsMask != 0 || fixed->dwFileFlags != 0 ||
      fixed->dwFileOS != VOS_NT_WINDOWS32 || fixed->dwFileType != VFT_APP ||
      fixed->dwFileSubtype != VFT2_UNKNOWN || fixed->dwFileDateMS != 0 ||
      fixed->dwFileDateLS != 0) {
    return fail(nullptr, "the fixed version is not " + versionNumbers + " / " + versionNumbers +
                             ", flags 0, OS NT Win32, type application, date 0");
  }
  // An absent item comes back as the text "(missing)", which also goes into the failure message.
  const auto text = [&](const char* name) -> std::string {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring item = widen("\\StringFileInfo\\" + stringBlock + "\\" + name);
    if (!VerQueryValueW(info.data(), item.c_str(), reinterpret_cast<void**>(&value), &chars) ||
        value == nullptr) {
      return "(missing)";
    }
    return narrow(value);
  };
  const struct {
    const char* name;
    const char* value;  // null: present and not empty
  } strings[] = {{"FileVersion", VAGREL_VERSION_TEXT}, {"ProductVersion", VAGREL_VERSION_TEXT},
                 {"InternalName", "Vagrel"},           {"ProductName", "Vagrel"},
                 {"OriginalFilename", "vagrel.exe"},   {"CompanyName", nullptr},
                 {"FileDescription", nullptr},         {"LegalCopyright", nullptr},
                 {"LegalTrademarks", nullptr}};
  for (const auto& item : strings) {
    const std::string value = text(item.name);
    // Items with an expected value must match it exactly; the others pass when present and
    // non-empty.
    const bool right =
        item.value != nullptr ? value == item.value : !value.empty() && value != "(missing)";
    if (!right) {
      return fail(nullptr, std::string("the version resource's ") + item.name + " is \"" + value +
                               "\"" +
                               (item.value ? std::string(", not \"") + item.value + "\"" : ""));
    }
  }
  WORD* translation = nullptr;
  // The first translation pair must name the same language and code page as the string block, or
  // the block read above would not be the one a reader of the resource picks.
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < 2 * sizeof(WORD) || translation[0] != resourceLanguage ||
      translation[1] != resourceCodePage) {
    return fail(nullptr, "the version resource's translation is not that of block " + stringBlock);
  }
  return pass("exports " + join(vagrelExports) + " of vagrel.dll; version resource " +
              versionNumbers + ", " + VAGREL_VERSION_TEXT + ", block " + stringBlock +
              " with every item; hardening " + describe(h));
}
