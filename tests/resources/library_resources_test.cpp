// The built vagrel.dll read back as data: its dialog template byte by byte, its version
// resource through the version API, and its export and import tables.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/common/pe_image.h"
#include "resources/resource_ids.h"

namespace {

// Loaded by name through the search path. The version API below opens the same name.
constexpr char libraryName[] = "vagrel.dll";

// DONT_RESOLVE_DLL_REFERENCES maps the image without resolving imports or calling its entry point,
// which is enough to read headers and resources. Construction throws if loading fails, and copying
// is deleted so FreeLibrary runs once.
class LoadedLibrary {
 public:
  LoadedLibrary() : module_(LoadLibraryExA(libraryName, nullptr, DONT_RESOLVE_DLL_REFERENCES)) {
    if (module_ == nullptr) throw std::runtime_error("cannot load vagrel.dll");
  }
  ~LoadedLibrary() { FreeLibrary(module_); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  HMODULE get() const { return module_; }
  // Turns a relative address into a pointer into the mapped image, without any bounds check.
  const std::uint8_t* at(DWORD rva) const {
    return reinterpret_cast<const std::uint8_t*>(module_) + rva;
  }

 private:
  HMODULE module_;
};

// Reads the little-endian fields of a resource in order.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t dword() { return word() | static_cast<std::uint32_t>(word()) << 16; }
  std::int16_t shortValue() { return static_cast<std::int16_t>(word()); }
  // Reading past the end throws, so a truncated template fails the test instead of reading outside
  // the resource.
  std::uint8_t byte() {
    if (offset_ >= size_) throw std::out_of_range("past the end of the resource");
    return data_[offset_++];
  }
  // Reads UTF-16 units up to and including the zero terminator, which is consumed but not stored.
  std::u16string text() {
    std::u16string s;
    for (std::uint16_t c = word(); c != 0; c = word()) s.push_back(static_cast<char16_t>(c));
    return s;
  }
  // A name or an ordinal: an ordinal is given as 0x10000 + value, none as 0, a name as -1.
  std::int32_t nameOrOrdinal(std::u16string& name) {
    // A leading word that is neither 0 nor 0xFFFF is already the first unit of a name, so it is
    // kept before the rest of the text. For example, 0xFFFF followed by 0x0080 returns 0x10080.
    const std::uint16_t first = word();
    if (first == 0x0000) return 0;
    if (first == 0xFFFF) return 0x10000 + word();
    name.push_back(static_cast<char16_t>(first));
    name += text();
    return -1;
  }
  // Rounds the offset up to a multiple of 4; for example, 18 becomes 20.
  void alignToDword() { offset_ = (offset_ + 3) & ~std::size_t{3}; }
  std::size_t offset() const { return offset_; }
  std::size_t size() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

struct TemplateItem {
  std::uint32_t id;
  std::uint16_t classOrdinal;
  std::u16string text;
  std::uint32_t style;
  std::int16_t x, y, width, height;
};

// The predefined class ordinals of the dialog template format: button 0x80, edit 0x81 and static
// 0x82.
constexpr std::uint16_t button = 0x80, edit = 0x81, stat = 0x82;
// Expected control styles, compared as whole 32-bit values.
constexpr std::uint32_t S1 = 0x50020007, S2 = 0x50812000, S3 = 0x50000001, S4 = 0x50810001,
                        S5 = 0x50010300, S6 = 0x50000012, S7 = 0x50000000;

// Throws when the resource is absent. The bytes are copied so they outlive the module.
std::vector<std::uint8_t> resourceBytes(HMODULE module, const char* type, int id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) throw std::runtime_error("resource missing");
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
  return std::vector<std::uint8_t>(data, data + SizeofResource(module, found));
}

// Collects each language of the resource; returning TRUE continues the enumeration.
BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

std::vector<WORD> languagesOf(HMODULE module, const char* type, int id) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, type, MAKEINTRESOURCEA(id), collectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

TEST(LibraryResources, DialogTemplateIsTheExtendedTemplateOfTheTables) {
  LoadedLibrary library;
  // Type 5 is RT_DIALOG. Exactly one language, 0, must exist, so the neutral template is the only
  // one.
  EXPECT_EQ(languagesOf(library.get(), MAKEINTRESOURCEA(5), 1), std::vector<WORD>{0});
  const std::vector<std::uint8_t> bytes = resourceBytes(library.get(), MAKEINTRESOURCEA(5), 1);
  Reader r(bytes.data(), bytes.size());

  EXPECT_EQ(r.word(), 1);       // version
  EXPECT_EQ(r.word(), 0xFFFF);  // extended form
  EXPECT_EQ(r.dword(), 0u);     // help id
  EXPECT_EQ(r.dword(), 0x401u);
  EXPECT_EQ(r.dword(), 0x80C028C4u);
  const std::uint16_t itemCount = r.word();
  // The count read here must match the number of rows in `expected` below, which the ASSERT after
  // the table enforces.
  EXPECT_EQ(itemCount, 17);
  EXPECT_EQ(r.shortValue(), 0);
  EXPECT_EQ(r.shortValue(), 0);
  // Position 0, 0 and size 175 by 152 in dialog units.
  EXPECT_EQ(r.shortValue(), 175);
  EXPECT_EQ(r.shortValue(), 152);
  std::u16string menu, windowClass;
  // Neither a menu nor a window class is given, each stored as a single zero word.
  EXPECT_EQ(r.nameOrOrdinal(menu), 0);
  EXPECT_EQ(r.nameOrOrdinal(windowClass), 0);
  EXPECT_EQ(r.text(), u"Make Random Path");
  EXPECT_EQ(r.word(), 9);  // points
  EXPECT_EQ(r.word(), 0);  // weight
  EXPECT_EQ(r.byte(), 0);  // italic
  EXPECT_EQ(r.byte(), 1);  // DEFAULT_CHARSET
  EXPECT_EQ(r.text(), u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");

  const TemplateItem expected[] = {
      {103, button, u"Vertices of Number", S1, 4, 8, 100, 36},
      {101, edit, u"", S2, 56, 24, 40, 12},
      {102, button, u"Random Ratio", S1, 4, 48, 168, 48},
      {113, stat, u"R/L", S3, 8, 60, 44, 8},
      {114, stat, u"F/B", S3, 67, 60, 40, 8},
      {115, stat, u"U/D", S3, 124, 60, 44, 8},
      {110, edit, u"", S4, 8, 76, 44, 12},
      {111, edit, u"", S4, 66, 76, 43, 12},
      {112, edit, u"", S4, 124, 76, 44, 12},
      {1, button, u"OK", S5, 116, 12, 50, 14},
      {2, button, u"Cancel", S5, 116, 32, 50, 14},
      {104, stat, u"Frame1", S6, 4, 100, 168, 48},
      {105, stat, u"Vagrel " VAGREL_VERSION_TEXT, S7, 8, 104, 156, 8},
      {106, stat, u"", S7, 8, 112, 156, 8},
      {107, stat, u"", S7, 8, 120, 156, 8},
      {108, stat, u"", S7, 8, 128, 156, 8},
      {109, stat, u"", S7, 8, 136, 156, 8},
  };
  ASSERT_EQ(itemCount, std::size(expected));
  std::vector<std::u16string> informationLines;
  for (const TemplateItem& item : expected) {
    SCOPED_TRACE(item.id);
    // Every item in the template starts on a DWORD boundary, so the reader aligns before each one.
    r.alignToDword();
    EXPECT_EQ(r.dword(), 0u);  // help id
    EXPECT_EQ(r.dword(), 0u);  // extended style
    EXPECT_EQ(r.dword(), item.style);
    EXPECT_EQ(r.shortValue(), item.x);
    EXPECT_EQ(r.shortValue(), item.y);
    EXPECT_EQ(r.shortValue(), item.width);
    EXPECT_EQ(r.shortValue(), item.height);
    EXPECT_EQ(r.dword(), item.id);
    std::u16string className, text;
    // The class is stored as an ordinal, so the expected return is 0x10000 plus that ordinal.
    EXPECT_EQ(r.nameOrOrdinal(className), 0x10000 + item.classOrdinal);
    // The information lines 106 to 109 carry texts of our own wording; an empty text is
    // stored as a lone zero word.
    const bool informationLine = item.id >= 106 && item.id <= 109;
    // Items with an empty expected text must store 0; information lines and every item with text
    // must store a string, which returns -1.
    EXPECT_EQ(r.nameOrOrdinal(text), !informationLine && item.text.empty() ? 0 : -1);
    if (informationLine) {
      EXPECT_FALSE(text.empty());
      informationLines.push_back(text);
    } else {
      EXPECT_EQ(text, item.text);
    }
    // The creation data size word must be 0.
    EXPECT_EQ(r.word(), 0);  // no creation data
  }
  // The whole resource must be consumed, leaving no trailing bytes.
  EXPECT_EQ(r.offset(), r.size());

  // The open texts: reserved example domains for the addresses.
  ASSERT_EQ(informationLines.size(), 4u);
  EXPECT_NE(informationLines[1].find(u"@example.com"), std::u16string::npos);
  EXPECT_NE(informationLines[2].find(u"example.org"), std::u16string::npos);
}

// Looks up a string in the block for language 0x0411 and code page 932 (0x03A4), the same pair the
// Translation entry must hold. It returns "<missing>" on failure so the comparison prints a
// readable difference.
std::string versionString(const std::vector<char>& info, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\041103A4\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || value == nullptr)
    return "<missing>";
  return static_cast<const char*>(value);
}

TEST(LibraryResources, VersionResourceIsTheTable) {
  LoadedLibrary library;
  // Type 16 is RT_VERSION, and it must exist only in language 0.
  EXPECT_EQ(languagesOf(library.get(), MAKEINTRESOURCEA(16), 1), std::vector<WORD>{0});

  DWORD handle = 0;
  // A size of 0 means no version resource can be read, and the ASSERT ends the test there.
  const DWORD size = GetFileVersionInfoSizeA(libraryName, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(libraryName, 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // 0xFEEF04BD is the fixed signature that VS_FIXEDFILEINFO carries.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Major sits in the high 16 bits and minor in the low: major 1 with minor 2 packs to 0x00010002.
  // Patch and tweak pack the same way into the LS word.
  constexpr DWORD versionMs = DWORD{VAGREL_VERSION_MAJOR} << 16 | VAGREL_VERSION_MINOR;
  constexpr DWORD versionLs = DWORD{VAGREL_VERSION_PATCH} << 16 | VAGREL_VERSION_TWEAK;
  EXPECT_EQ(fixed->dwFileVersionMS, versionMs);
  EXPECT_EQ(fixed->dwFileVersionLS, versionLs);
  EXPECT_EQ(fixed->dwProductVersionMS, versionMs);
  EXPECT_EQ(fixed->dwProductVersionLS, versionLs);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  // 0x40004 is VOS_NT_WINDOWS32 and file type 1 is VFT_APP.
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, 1u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);

  EXPECT_EQ(versionString(info, "FileVersion"), VAGREL_VERSION_TEXT);
  EXPECT_EQ(versionString(info, "ProductVersion"), VAGREL_VERSION_TEXT);
  EXPECT_EQ(versionString(info, "InternalName"), "Vagrel");
  EXPECT_EQ(versionString(info, "ProductName"), "Vagrel");
  EXPECT_EQ(versionString(info, "OriginalFilename"), "vagrel.exe");
  // These fields are free text; they only have to exist and be non-empty.
  for (const char* open : {"CompanyName", "FileDescription", "LegalCopyright", "LegalTrademarks"}) {
    SCOPED_TRACE(open);
    const std::string text = versionString(info, open);
    EXPECT_NE(text, "<missing>");
    EXPECT_FALSE(text.empty());
  }

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Exactly one translation: two WORDs, 4 bytes.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 932);
}

TEST(LibraryResources, ExportsExactlyTheEntryAndTheAttachHandlerByName) {
  LoadedLibrary library;
  // The image is parsed from the loaded module, and any parse problem stops the test before its
  // headers are read.
  const PeImage image = PeImage::fromLoadedModule(library.get());
  ASSERT_EQ(image.problem(), PeImage::Problem::none);
  EXPECT_EQ(image.fileHeader().Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_NE(image.fileHeader().Characteristics & IMAGE_FILE_DLL, 0);
  EXPECT_EQ(image.exportedLibraryName(), "vagrel.dll");
  const std::vector<std::string> names = image.exportedNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"DllEntryPoint", "_Xmodeler"}));
  // The size check catches a duplicated export name, which the set comparison would hide.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_NE(GetProcAddress(library.get(), "_Xmodeler"), nullptr);
  EXPECT_NE(GetProcAddress(library.get(), "DllEntryPoint"), nullptr);
}

// The functions the library imports, by library (its name in lower case).
std::map<std::string, std::set<std::string>> importsOf(const LoadedLibrary& library) {
  // Library names are lower-cased so differently cased spellings of one library merge into a
  // single key.
  std::map<std::string, std::set<std::string>> imports;
  for (const PeImage::Import& import : PeImage::fromLoadedModule(library.get()).imports()) {
    std::string name = import.library;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An import by number is kept as "#<ordinal>".
    std::string function = import.function;
    // For example, an import by ordinal 12 becomes "#12".
    if (function.empty()) function.append("#").append(std::to_string(import.ordinal));
    imports[name].insert(function);
  }
  return imports;
}

TEST(LibraryResources, ImportsOnlyWindowsSystemLibraries) {
  LoadedLibrary library;
  std::set<std::string> libraries;
  for (const auto& [name, functions] : importsOf(library)) libraries.insert(name);
  // The exact set of imported libraries; any additional library fails the test.
  EXPECT_EQ(libraries, (std::set<std::string>{"kernel32.dll", "user32.dll", "msvcrt.dll"}));
}

// In a 32-bit program msvcrt's time() and _time32() fail from January 2038 on.
TEST(LibraryResources, ReadsTheClockThroughThe64BitTime) {
  LoadedLibrary library;
  const auto imports = importsOf(library);
  ASSERT_EQ(imports.count("msvcrt.dll"), 1u);
  const std::set<std::string>& crt = imports.at("msvcrt.dll");
  // The 64-bit clock function must be imported, and neither 32-bit variant may be.
  EXPECT_EQ(crt.count("_time64"), 1u);
  EXPECT_EQ(crt.count("time"), 0u);
  EXPECT_EQ(crt.count("_time32"), 0u);
}

}  // namespace
