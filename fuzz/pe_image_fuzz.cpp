// The PE reader on any bytes at all. AddressSanitizer sees every read stay inside the bytes and
// UndefinedBehaviorSanitizer every structure copied out whatever its alignment; the target
// itself checks that the tables keep no more than their bound, that a refused file keeps none,
// and that the reader's section lookup gives, at every address the file names, the bytes that
// the loader's rule gives when written out plainly: the first section in the table's order
// whose bytes on disk hold the address, or the headers below their size.
#include "host/common/pe_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Word = std::array<std::uint8_t, 4>;

std::optional<Word> wordAt(const std::uint8_t* data, std::uint64_t offset, std::uint64_t end) {
  if (offset + sizeof(Word) > end) return std::nullopt;
  Word word;
  std::copy(data + offset, data + offset + sizeof(Word), word.begin());
  return word;
}

std::optional<Word> loaderRuleWord(const PeImage& image, const std::uint8_t* data, std::size_t size,
                                   std::uint32_t rva) {
  if (rva < image.optionalHeader().SizeOfHeaders) return wordAt(data, rva, size);
  for (const IMAGE_SECTION_HEADER& section : image.sections()) {
    if (rva < section.VirtualAddress || rva - section.VirtualAddress >= section.SizeOfRawData) {
      continue;
    }
    const std::uint64_t start = section.PointerToRawData;
    return wordAt(data, start + (rva - section.VirtualAddress),
                  std::min<std::uint64_t>(start + section.SizeOfRawData, size));
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PeImage image = PeImage::fromBytes(std::vector<std::uint8_t>(data, data + size));

  std::size_t kept = image.exportedLibraryName().size();
  for (const std::string& name : image.exportedNames()) kept += sizeof name + name.size();
  for (const PeImage::Import& import : image.imports()) {
    kept += sizeof import + import.library.size() + import.function.size();
  }
  for (const std::string& name : image.delayImportedLibraries()) kept += sizeof name + name.size();
  if (kept > PeImage::mostTableBytesPerByte * size) std::abort();
  if (image.problem() != PeImage::Problem::none) {
    if (kept != 0) std::abort();
    return 0;
  }
  if (image.sections().size() != image.fileHeader().NumberOfSections) std::abort();

  // The addresses the file names: where its sections and directories start and end, and where
  // its imports' slots lie.
  std::vector<std::uint32_t> addresses;
  for (const IMAGE_SECTION_HEADER& section : image.sections()) {
    for (const std::uint32_t at : {section.VirtualAddress, section.VirtualAddress - 1,
                                   section.VirtualAddress + section.SizeOfRawData - 4,
                                   section.VirtualAddress + section.SizeOfRawData}) {
      addresses.push_back(at);
    }
  }
  for (int i = 0; i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i) {
    const IMAGE_DATA_DIRECTORY directory = image.directory(i);
    addresses.push_back(directory.VirtualAddress);
    addresses.push_back(directory.VirtualAddress + directory.Size);
  }
  for (const PeImage::Import& import : image.imports()) addresses.push_back(import.slot);
  for (const std::uint32_t rva : addresses) {
    if (image.read<Word>(rva) != loaderRuleWord(image, data, size, rva)) std::abort();
    (void)image.stringAt(rva);
  }
  return 0;
}
