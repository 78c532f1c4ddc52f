/*
 * Turns a plug-in file's problems into sentences for the user, both before it is loaded and after
 * a load fails. The pre-load check goes in turn: the path must be a file, its bytes a PE image for
 * 32-bit x86 and a DLL, its sections must fit the file, and every library it imports must be
 * found. After a failed load, the loader's error code is mapped to a sentence. A missing library
 * is sought breadth first through the imports of DLLs found outside the system folder, a few
 * levels deep and over a bounded number of files. For GCC's run-time DLLs, the sentence names the
 * link flags that build them in.
 */
#include "host/common/plugin_file.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "host/common/file_name.h"
#include "host/common/pe_image.h"
#include "host/common/text.h"

namespace {

// How far the search for a missing library follows the DLLs' own imports, and how many files it
// reads at most: a library missing deeper than that still fails the load, and is reported as
// the loader reports it.
constexpr int deepestLevel = 3;
// Counted across all levels of one search: once this many paths are recorded, every further file
// is skipped unread.
constexpr std::size_t mostFilesRead = 64;

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A failed or overlong result gives an empty folder, and every path starts with the empty
  // string. The folder is lowercased so the prefix test in findMissing ignores case.
  return lower(std::wstring(folder, length < MAX_PATH ? length : 0));
}

// Where the loader would take `library` from for a plug-in loaded by its full path: a module
// already in the process, or a file on the search path. Empty when there is none; "?" for a
// library that is there but not as a file.
std::wstring locate(const std::wstring& library) {
  // A module already loaded under that name is what the loader would use, so no file is looked
  // for.
  if (GetModuleHandleW(library.c_str()) != nullptr) return L"?";
  // Names the loader resolves itself, with no file behind them.
  const std::wstring name = lower(library);
  if (name.rfind(L"api-ms-", 0) == 0 || name.rfind(L"ext-ms-", 0) == 0) return L"?";
  wchar_t found[MAX_PATH] = {};
  const DWORD length = SearchPathW(nullptr, library.c_str(), nullptr, MAX_PATH, found, nullptr);
  // A path too long for the buffer makes SearchPathW return at least MAX_PATH, and it counts as
  // not found.
  return length > 0 && length < MAX_PATH ? std::wstring(found, length) : std::wstring();
}

// Lists each library once, in the order of its first import; names are compared as given, so two
// spellings differing in case both appear.
std::vector<std::wstring> importedLibraries(const PeImage& image) {
  std::vector<std::wstring> libraries;
  for (const PeImage::Import& import : image.imports()) {
    const std::wstring library = widen(import.library);
    if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) {
      libraries.push_back(library);
    }
  }
  return libraries;
}

struct Search {
  std::set<std::wstring> read;
  std::wstring system = systemFolder();
};

// Breadth first, so that the nearest missing library is the one named.
std::wstring findMissing(const std::wstring& path, Search& search) {
  struct Level {
    std::wstring file;
    std::wstring chain;  // ", which a.dll needs, which b.dll needs"
  };
  std::vector<Level> level = {{path, L""}};
  for (int depth = 0; depth < deepestLevel && !level.empty(); ++depth) {
    std::vector<Level> next;
    for (const Level& at : level) {
      // The limit is checked before a path is recorded, and a path already read (compared
      // lowercase) is skipped, so a cycle of imports ends.
      if (search.read.size() >= mostFilesRead || !search.read.insert(lower(at.file)).second) {
        continue;
      }
      const PeImage image = PeImage::fromFile(at.file);
      // A file that does not read as a sound PE32 image is passed over, not reported.
      if (image.problem() != PeImage::Problem::none) continue;
      const std::wstring name = fileNameOf(at.file);
      for (const std::wstring& library : importedLibraries(image)) {
        const std::wstring where = locate(library);
        // The chain names the files back toward the plug-in. If x.dll is missing from b.dll, which
        // a.dll imports, the result is "x.dll, which b.dll needs, which a.dll needs".
        const std::wstring chain = depth == 0 ? L"" : L", which " + name + L" needs" + at.chain;
        if (where.empty()) return library + chain;
        // The system's own libraries are the system's matter.
        if (where != L"?" && lower(where).rfind(search.system, 0) != 0) {
          next.push_back({where, chain});
        }
      }
    }
    level = std::move(next);
  }
  return {};
}

std::wstring number(std::uint64_t value) { return std::to_wstring(value); }

// GCC's run-time DLLs, which a default mingw-w64 build links against and no host has: what the
// build of whichever DLL needs one takes instead, in the rest of the sentence about it.
std::wstring howToDoWithout(const std::wstring& missing) {
  // Only the library name, before the chain's first comma, is matched against each prefix, in
  // lowercase.
  const std::wstring library = lower(missing.substr(0, missing.find(L',')));
  const struct {
    const wchar_t* prefix;
    const wchar_t* flag;
  } runTimes[] = {
      {L"libgcc_s_", L"-static-libgcc"},
      {L"libstdc++", L"-static-libstdc++ -static-libgcc"},
      {L"libwinpthread", L"-static"},
  };
  for (const auto& runTime : runTimes) {
    if (library.rfind(runTime.prefix, 0) == 0) {
      return L"; that is a run-time library of GCC, which hosts do not have: link the DLL that "
             L"needs it with " +
             std::wstring(runTime.flag) + L" to build it in";
    }
  }
  return {};
}

}  // namespace

std::wstring systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // FormatMessageW allocates the text itself; when the code has no text, the message is just its
  // number.
  std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + number(code);
  if (text != nullptr) LocalFree(text);
  // Trailing line breaks, spaces and full stops are cut so the message fits inside a longer
  // sentence.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message;
}

std::wstring missingLibrary(const std::wstring& path) {
  Search search;
  return findMissing(path, search);
}

std::wstring problemBeforeLoading(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return L"does not exist";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return L"is a folder, not a plug-in file";
  const PeImage image = PeImage::fromFile(path);
  const std::wstring notLoadable = L"is not a loadable 32-bit Windows DLL: ";
  // Problems that still leave a file header fall through to the machine and DLL checks, which name
  // a clearer cause: a 64-bit image reports notPe32 but is named here by its machine.
  switch (image.problem()) {
    case PeImage::Problem::unreadable:
      return L"cannot be opened for reading (is it in use, or not yours to read?)";
    case PeImage::Problem::notMz: return notLoadable + L"it is not a Windows program file at all";
    case PeImage::Problem::notPe:
      return notLoadable + L"it is an old DOS program, or a damaged file whose headers end early";
    case PeImage::Problem::notPe32:
    case PeImage::Problem::damaged:
    case PeImage::Problem::tooManyEntries:
    case PeImage::Problem::none: break;
  }
  const WORD machine = image.fileHeader().Machine;
  if (machine == IMAGE_FILE_MACHINE_AMD64) {
    return L"is a 64-bit DLL; the host and its plug-ins are 32-bit x86 (build it for i686)";
  }
  if (machine != IMAGE_FILE_MACHINE_I386) {
    return notLoadable + L"it is built for another processor (machine 0x" + [&] {
      wchar_t hex[8];
      swprintf(hex, 8, L"%04X", machine);
      return std::wstring(hex);
    }() + L"); the host and its plug-ins are 32-bit x86";
  }
  if ((image.fileHeader().Characteristics & IMAGE_FILE_DLL) == 0) {
    return L"is a program (.exe), not a DLL";
  }
  // Named before the general case, since an image with too many entries still has its headers and
  // sections.
  if (image.problem() == PeImage::Problem::tooManyEntries) {
    return notLoadable + L"its tables list more imports or exports than its " +
           number(image.size()) +
           L" bytes can hold, as only a crafted or damaged file's do (get the plug-in from its "
           L"maker again)";
  }
  if (image.problem() != PeImage::Problem::none) {
    return notLoadable + L"its headers are damaged (they run past the end of the file)";
  }
  // Finds the end of the furthest section's bytes on disk, skipping sections with no raw data. The
  // 64-bit sum cannot wrap, and a section at 0x400 with 0x200 bytes needs 1536.
  std::uint64_t needed = 0;
  for (const IMAGE_SECTION_HEADER& section : image.sections()) {
    if (section.SizeOfRawData == 0) continue;
    needed = std::max<std::uint64_t>(
        needed, std::uint64_t{section.PointerToRawData} + section.SizeOfRawData);
  }
  if (needed > image.size()) {
    return L"is truncated: the file ends after " + number(image.size()) +
           L" bytes, and its sections need " + number(needed) + L" (copy it again)";
  }
  // Runs only once the file itself is sound, because the search reads it again through the same
  // image code.
  const std::wstring missing = missingLibrary(path);
  if (!missing.empty()) {
    return L"needs " + missing +
           L", which is missing: the loader finds it nowhere it looks (beside the host program, "
           L"in the system folders, in the current folder, on PATH)" +
           howToDoWithout(missing);
  }
  return {};
}

std::wstring problemOfFailedLoad(const std::wstring& path, DWORD error) {
  // The library is sought again in order to name it; the search finds none when the gap lies
  // deeper than it goes.
  if (error == ERROR_MOD_NOT_FOUND || error == ERROR_DLL_NOT_FOUND) {
    const std::wstring missing = missingLibrary(path);
    if (!missing.empty()) {
      return L"could not be loaded: it needs " + missing + L", which is missing" +
             howToDoWithout(missing);
    }
    return L"could not be loaded: a DLL it needs, or one of theirs, is missing";
  }
  if (error == ERROR_BAD_EXE_FORMAT) {
    return L"is not a loadable 32-bit Windows DLL: the loader refused its format";
  }
  if (error == ERROR_PROC_NOT_FOUND) {
    return L"could not be loaded: a DLL it needs lacks a function it imports (made for a newer "
           L"Windows?)";
  }
  if (error == ERROR_DLL_INIT_FAILED) {
    return L"could not be loaded: its start-up code (DllMain) reported a failure";
  }
  return L"could not be loaded: " + systemMessage(error) + L" (error " + number(error) + L")";
}
