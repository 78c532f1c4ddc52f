/*
 * Parses a PE file held entirely in memory. readPe checks the DOS and PE signatures and reads the
 * file header. It stops unless the optional header is PE32, then collects the section table. Image
 * uses those sections to map relative virtual addresses to file offsets and to read values and
 * strings there. That mapping serves the export names, the import descriptors and the delay-import
 * descriptors. readAt failures on header fields are ignored, so an unreadable field stays zero.
 */
#include "pe_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

template <typename T>
bool readAt(const std::vector<std::uint8_t>& file, std::size_t offset, T& value) {
  // Written as two comparisons so that offset + sizeof(T) can never overflow.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class Image {
 public:
  Image(const std::vector<std::uint8_t>& file, std::vector<Section> sections)
      : file_(file), sections_(std::move(sections)) {}

  // File offset of a relative virtual address; 0 when no section holds it.
  std::size_t offsetOf(std::uint32_t rva) const {
    for (const Section& s : sections_) {
      // A section counts as holding an address up to the larger of its virtual and raw sizes.
      const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
        return static_cast<std::size_t>(rva - s.virtualAddress) + s.rawOffset;
      }
    }
    // Offset 0 doubles as "not found"; callers treat it as unreadable.
    return 0;
  }

  std::string stringAt(std::uint32_t rva) const {
    const std::size_t offset = offsetOf(rva);
    std::string text;
    // A string stops at a NUL, at the end of the file or at 512 bytes. An unmapped address gives
    // an empty string.
    for (std::size_t i = offset; offset != 0 && i < file_.size() && file_[i] != 0 && text.size() < 512; ++i) {
      text.push_back(static_cast<char>(file_[i]));
    }
    return text;
  }

  template <typename T>
  bool readRva(std::uint32_t rva, T& value) const {
    const std::size_t offset = offsetOf(rva);
    return offset != 0 && readAt(file_, offset, value);
  }

 private:
  const std::vector<std::uint8_t>& file_;
  std::vector<Section> sections_;
};

}  // namespace

PeSummary readPe(const std::string& path) {
  PeSummary pe;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint16_t mz = 0;
  std::uint32_t peOffset = 0;
  std::uint32_t signature = 0;
  if (!readAt(file, 0, mz) || mz != 0x5A4D || !readAt(file, 0x3C, peOffset) ||
      !readAt(file, peOffset, signature) || signature != 0x00004550) {
    pe.error = "not a PE file";
    return pe;
  }
  // The file header follows the 4-byte signature. Machine is at +0, section count at +2, optional
  // header size at +16 and characteristics at +18. The optional header starts at +20.
  const std::size_t header = peOffset + 4;
  std::uint16_t sectionCount = 0, optionalSize = 0, characteristics = 0;
  readAt(file, header + 0, pe.machine);
  readAt(file, header + 2, sectionCount);
  readAt(file, header + 16, optionalSize);
  readAt(file, header + 18, characteristics);
  pe.isDll = (characteristics & 0x2000) != 0;
  const std::size_t optional = header + 20;
  readAt(file, optional, pe.optionalMagic);
  // Only this magic is accepted, because the directory offset of 96 used below holds for PE32
  // headers.
  if (pe.optionalMagic != 0x10B) {
    pe.error = "not a PE32 image";
    return pe;
  }
  std::vector<Section> sections;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    // Section headers follow the optional header, 40 bytes each. Virtual size is at +8, address at
    // +12, raw size at +16 and raw offset at +20.
    const std::size_t at = optional + optionalSize + i * 40;
    Section s{};
    readAt(file, at + 12, s.virtualAddress);
    readAt(file, at + 8, s.virtualSize);
    readAt(file, at + 20, s.rawOffset);
    readAt(file, at + 16, s.rawSize);
    sections.push_back(s);
  }
  const Image image(file, sections);
  // Data directories of a PE32 optional header start at byte 96.
  std::uint32_t exportRva = 0, importRva = 0, delayRva = 0;
  // Each data directory entry is 8 bytes with its address first; entries 0, 1 and 13 are read.
  readAt(file, optional + 96 + 0 * 8, exportRva);
  readAt(file, optional + 96 + 1 * 8, importRva);
  readAt(file, optional + 96 + 13 * 8, delayRva);

  if (exportRva != 0) {
    std::uint32_t nameRva = 0, nameCount = 0, namesRva = 0;
    // Export directory fields: the library name at +12, the name count at +24 and the name pointer
    // table at +32. At most 4096 names are read.
    image.readRva(exportRva + 12, nameRva);
    image.readRva(exportRva + 24, nameCount);
    image.readRva(exportRva + 32, namesRva);
    pe.exportName = image.stringAt(nameRva);
    for (std::uint32_t i = 0; i < nameCount && i < 4096; ++i) {
      std::uint32_t entry = 0;
      if (image.readRva(namesRva + 4 * i, entry)) pe.exports.push_back(image.stringAt(entry));
    }
  }
  // Import descriptors are 20 bytes. The list ends at an unreadable entry or one whose name and
  // thunk fields are both zero; `lookup` only has to be readable.
  for (std::uint32_t at = importRva; importRva != 0; at += 20) {
    std::uint32_t lookup = 0, nameRva = 0, thunks = 0;
    if (!image.readRva(at, lookup) || !image.readRva(at + 12, nameRva) || !image.readRva(at + 16, thunks)) break;
    if (nameRva == 0 && thunks == 0) break;
    pe.imports.push_back(image.stringAt(nameRva));
  }
  // Delay descriptors are 32 bytes with the name at +4; the list ends at an unreadable entry or a
  // zero name.
  for (std::uint32_t at = delayRva; delayRva != 0; at += 32) {
    std::uint32_t nameRva = 0;
    if (!image.readRva(at + 4, nameRva) || nameRva == 0) break;
    pe.delayImports.push_back(image.stringAt(nameRva));
  }
  return pe;
}
