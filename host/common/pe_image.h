// A 32-bit PE image read through the platform's own structures, with a bounds check at every
// step. The bytes are either a file as it lies on disk (a relative virtual address is found
// through the section table) or an image the loader has mapped (an address is an offset from
// its base). Nothing is loaded or run.
//
// A file may be hostile: every structure is copied out of the bytes, never read in place at
// whatever alignment the file chose, and the tables (exports, imports, delay imports) are read
// once, when the image is made, within a bound that follows from the size of the bytes.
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
    // The tables list more than bytes of this size can hold: their entries share bytes (many
    // import descriptors naming one long thunk array, say), as only a crafted file's do.
    tooManyEntries,
  };

  struct Import {
    std::string library;
    std::string function;  // empty when imported by ordinal
    std::uint16_t ordinal = 0;
    std::uint32_t slot = 0;  // relative virtual address of the import address table entry
  };

  // Reading the tables reads and keeps at most this many bytes per byte of the image, each
  // entry counted as the record it becomes. A sound image's tables lie in its own bytes, each
  // entry in bytes of its own, and stay far below; entries that share bytes could otherwise
  // make a file of some hundred kilobytes yield the square of its size in records.
  static constexpr std::size_t mostTableBytesPerByte = 16;

  // Reads a file's bytes; `problem()` says whether they hold a PE32 image.
  static PeImage fromFile(const std::wstring& path);
  // A file's bytes, already read.
  static PeImage fromBytes(std::vector<std::uint8_t> bytes);
  // A module the loader has mapped into this process.
  static PeImage fromLoadedModule(HMODULE module);

  Problem problem() const { return problem_; }
  // How many bytes there are: the file's size, or the mapped image's.
  std::size_t size() const { return size_; }
  // The file header is there for every image past `notPe`; the optional header and the sections
  // with no problem or `tooManyEntries`.
  const IMAGE_FILE_HEADER& fileHeader() const { return fileHeader_; }
  const IMAGE_OPTIONAL_HEADER32& optionalHeader() const { return optionalHeader_; }
  const std::vector<IMAGE_SECTION_HEADER>& sections() const { return sections_; }
  IMAGE_DATA_DIRECTORY directory(int index) const;

  // The library name the export directory records, and the exported names in its order; the
  // imports and the delay-imported libraries in their tables' order. Empty with a problem.
  std::string exportedLibraryName() const { return exportedLibraryName_; }
  std::vector<std::string> exportedNames() const { return exportedNames_; }
  // The relative virtual address of the export address table's entry that the exported name
  // leads to (where a loader finds the function), none when nothing is exported by that name.
  std::optional<std::uint32_t> exportSlot(const std::string& name) const;
  std::vector<Import> imports() const { return imports_; }
  std::vector<std::string> delayImportedLibraries() const { return delayImportedLibraries_; }

  // A copy of the structure at a relative virtual address, none when any of it lies outside the
  // image; copied, since a hostile file may put it at any address, aligned or not. And a
  // zero-terminated string there, at most 1024 characters, empty when it starts outside.
  template <typename T>
  std::optional<T> read(std::uint32_t rva) const {
    return copied<T>(spanAt(rva));
  }
  std::string stringAt(std::uint32_t rva) const;

 private:
  // The bytes from an address to the end of the part of the image that holds it.
  struct Span {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
  };
  // Addresses from `start` up to the next piece's start, which the bytes on disk of one section
  // hold, or none.
  struct Piece {
    std::uint64_t start;
    std::uint32_t section;
  };
  class Budget;

  PeImage(std::vector<std::uint8_t> owned, const std::uint8_t* mapped, std::size_t size,
          Layout layout);
  const std::uint8_t* data() const { return mapped_ != nullptr ? mapped_ : owned_.data(); }
  void readHeaders();
  void indexSections();
  void readTables();
  void readExports(Budget& budget);
  void readImports(Budget& budget);
  void readDelayImports(Budget& budget);
  std::string nameAt(std::uint32_t rva, Budget& budget) const;
  Span spanAt(std::uint32_t rva) const;
  Span fileSpanAt(std::uint64_t offset) const;
  template <typename T>
  std::optional<T> fileRead(std::uint64_t offset) const {
    return copied<T>(fileSpanAt(offset));
  }
  template <typename T>
  static std::optional<T> copied(const Span& span) {
    if (span.length < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, span.bytes, sizeof(T));
    return value;
  }
  // Entry `index` of a table of T at `table`; none past the end of the address space.
  template <typename T>
  std::optional<T> entryAt(std::uint32_t table, std::uint32_t index) const {
    const std::uint64_t rva = table + std::uint64_t{index} * sizeof(T);
    if (rva > UINT32_MAX) return std::nullopt;
    return read<T>(static_cast<std::uint32_t>(rva));
  }

  std::vector<std::uint8_t> owned_;  // a file's bytes, which the image keeps
  const std::uint8_t* mapped_;       // or the loader's image, which it does not
  std::size_t size_;
  Layout layout_;
  Problem problem_ = Problem::none;
  IMAGE_FILE_HEADER fileHeader_{};
  IMAGE_OPTIONAL_HEADER32 optionalHeader_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
  std::vector<Piece> pieces_;
  std::string exportedLibraryName_;
  std::vector<std::string> exportedNames_;
  std::vector<std::optional<std::uint32_t>> exportSlots_;  // one for each name, in its order
  std::vector<Import> imports_;
  std::vector<std::string> delayImportedLibraries_;
};
