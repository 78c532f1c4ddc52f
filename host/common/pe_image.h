// A 32-bit PE image read through the platform's own structures, with a bounds check at every
// step. The bytes are either a file as it lies on disk (a relative virtual address is found
// through the section table) or an image the loader has mapped (an address is an offset from
// its base). Nothing is loaded or run.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

class PeImage {
 public:
  enum class Layout { file, mapped };
  enum class Problem {
    none,
    unreadable,  // the file could not be read
    notMz,       // no DOS header: not a Windows program file at all
    notPe,       // a DOS program, or headers that end before the PE signature
    notPe32,     // PE headers of another kind (a 64-bit image, say)
    damaged,     // headers or the section table run past the end of the bytes
  };

  struct Import {
    std::string library;
    std::string function;  // empty when imported by ordinal
    std::uint16_t ordinal = 0;
    std::uint32_t slot = 0;  // relative virtual address of the import address table entry
  };

  // Reads a file's bytes; `problem()` says whether they hold a PE32 image.
  static PeImage fromFile(const std::wstring& path);
  // A module the loader has mapped into this process.
  static PeImage fromLoadedModule(HMODULE module);

  Problem problem() const { return problem_; }
  // How many bytes there are: the file's size, or the mapped image's.
  std::size_t size() const { return size_; }
  // The file header is there for every image past `notPe`; the optional header and the sections
  // only without a problem.
  const IMAGE_FILE_HEADER& fileHeader() const { return fileHeader_; }
  const IMAGE_OPTIONAL_HEADER32& optionalHeader() const { return optionalHeader_; }
  const std::vector<IMAGE_SECTION_HEADER>& sections() const { return sections_; }
  IMAGE_DATA_DIRECTORY directory(int index) const;

  // The library name the export directory records, and the exported names in its order.
  std::string exportedLibraryName() const;
  std::vector<std::string> exportedNames() const;
  std::vector<Import> imports() const;
  std::vector<std::string> delayImportedLibraries() const;

  // A copy of the structure at a relative virtual address, none when any of it lies outside the
  // image; copied, since a hostile file may put it at any address, aligned or not. And a
  // zero-terminated string there, empty when it starts outside.
  template <typename T>
  std::optional<T> read(std::uint32_t rva) const {
    const void* bytes = bytesAt(rva, sizeof(T));
    if (bytes == nullptr) return std::nullopt;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  std::string stringAt(std::uint32_t rva) const;

 private:
  PeImage(std::vector<std::uint8_t> owned, const std::uint8_t* bytes, std::size_t size,
          Layout layout);
  void readHeaders();
  const void* bytesAt(std::uint32_t rva, std::size_t length) const;
  const void* fileBytesAt(std::size_t offset, std::size_t length) const;

  std::vector<std::uint8_t> owned_;
  const std::uint8_t* bytes_;
  std::size_t size_;
  Layout layout_;
  Problem problem_ = Problem::none;
  IMAGE_FILE_HEADER fileHeader_{};
  IMAGE_OPTIONAL_HEADER32 optionalHeader_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};
