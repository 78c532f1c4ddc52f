#include "host/common/pe_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tests/fixtures/pe_file_builder.h"

namespace {

using Problem = PeImage::Problem;

// "library function/hint", or "library #ordinal" for an import by number.
std::vector<std::string> importNames(const PeImage& image) {
  std::vector<std::string> names;
  for (const PeImage::Import& import : image.imports()) {
    std::string name = import.library;
    name += import.function.empty() ? " #" : " " + import.function + "/";
    name += std::to_string(import.ordinal);
    names.push_back(name);
  }
  return names;
}

// The same tables laid out at natural and at odd offsets read the same: every structure is
// copied out, so the sanitizers' alignment check sees no access through a misaligned pointer.
TEST(PeImage, ReadsTheTablesOfASoundFileAtAnyAlignment) {
  for (const auto alignment : {PeFileBuilder::Alignment::natural, PeFileBuilder::Alignment::odd}) {
    SCOPED_TRACE(alignment == PeFileBuilder::Alignment::odd ? "odd" : "natural");
    PeFileBuilder builder(alignment);
    builder.addExports("sound.dll", {"_Xmodeler", "DllEntryPoint"});
    builder.addImports(
        {{"KERNEL32.dll", {"GetTickCount", "#17", "Sleep"}}, {"USER32.dll", {"MessageBoxA"}}});
    builder.addDelayImports({"comdlg32.dll", "shell32.dll"});
    const PeImage image = PeImage::fromBytes(builder.bytes());

    ASSERT_EQ(image.problem(), Problem::none);
    EXPECT_EQ(image.fileHeader().Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(image.optionalHeader().SizeOfHeaders, PeFileBuilder::headersSize);
    EXPECT_EQ(image.sections().size(), 1u);
    EXPECT_EQ(image.exportedLibraryName(), "sound.dll");
    EXPECT_EQ(image.exportedNames(), (std::vector<std::string>{"_Xmodeler", "DllEntryPoint"}));
    // A name leads through the ordinals table to its function's entry, here in reverse order.
    const auto exports = image.read<IMAGE_EXPORT_DIRECTORY>(
        image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    ASSERT_TRUE(exports);
    EXPECT_EQ(image.exportSlot("_Xmodeler"), exports->AddressOfFunctions + 4);
    EXPECT_EQ(image.exportSlot("DllEntryPoint"), exports->AddressOfFunctions);
    EXPECT_EQ(image.exportSlot("Sleep"), std::nullopt);
    EXPECT_EQ(importNames(image),
              (std::vector<std::string>{"KERNEL32.dll GetTickCount/0", "KERNEL32.dll #17",
                                        "KERNEL32.dll Sleep/2", "USER32.dll MessageBoxA/0"}));
    EXPECT_EQ(image.delayImportedLibraries(),
              (std::vector<std::string>{"comdlg32.dll", "shell32.dll"}));
    // Each import's slot is its own entry of its library's address table.
    const std::vector<PeImage::Import> imports = image.imports();
    EXPECT_EQ(imports[1].slot, imports[0].slot + 4);
    EXPECT_EQ(imports[2].slot, imports[0].slot + 8);
    EXPECT_NE(imports[3].slot, imports[2].slot + 4);
  }
}

// Each way a file can fail to hold a PE32 image, cut or altered from a sound one.
TEST(PeImage, TellsWhereAFileStopsBeingAPe32Image) {
  PeFileBuilder builder;
  builder.addImports({{"KERNEL32.dll", {"Sleep"}}});
  const std::vector<std::uint8_t> sound = builder.bytes();
  const std::size_t nt = 0x80;
  const std::size_t optional = nt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
  const std::size_t sectionTable = nt + sizeof(IMAGE_NT_HEADERS32);

  const auto cut = [&](std::size_t size) {
    return std::vector<std::uint8_t>(sound.begin(), sound.begin() + static_cast<long>(size));
  };
  const auto altered = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = sound;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Problem problem;
  } cases[] = {
      {"no bytes", {}, Problem::notMz},
      {"half a DOS header", cut(sizeof(IMAGE_DOS_HEADER) / 2), Problem::notMz},
      {"another signature", altered(0, 'Z'), Problem::notMz},
      {"a DOS header alone", cut(sizeof(IMAGE_DOS_HEADER)), Problem::notPe},
      {"a PE signature broken", altered(nt + 1, 'X'), Problem::notPe},
      {"the file header cut", cut(nt + 10), Problem::notPe},
      {"no optional header", cut(optional), Problem::damaged},
      {"the optional header cut", cut(optional + 40), Problem::damaged},
      {"a PE32+ optional header", altered(optional + 1, 0x02), Problem::notPe32},
      {"the section table cut", cut(sectionTable + 20), Problem::damaged},
      {"the whole headers", cut(PeFileBuilder::headersSize), Problem::none},
      {"the sound file", sound, Problem::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PeImage::fromBytes(c.bytes).problem(), c.problem) << c.what;
  }
  // Past the headers, a table that runs off the end of the bytes ends there.
  EXPECT_TRUE(PeImage::fromBytes(cut(PeFileBuilder::headersSize)).imports().empty());
  EXPECT_EQ(PeImage::fromBytes(sound).imports().size(), 1u);
}

// The loader's order: the first section in the table that holds an address gives its bytes,
// however many sections there are.
TEST(PeImage, TheFirstSectionThatHoldsAnAddressGivesItsBytes) {
  PeFileBuilder builder;
  const std::uint32_t first = builder.addString("first section");  // at 0x1000
  builder.addSection(first + 6, {'s', 'e', 'c', 'o', 'n', 'd', 0, 'x', 'y', 0});
  builder.addSection(0x3000, {'t', 'h', 'i', 'r', 'd', 0});
  builder.addSection(0x2FFE, {'o', 'n', 'e', 'T', 'H', 'I', 'R', 'D', 0});
  // One-byte sections side by side, as many as the headers hold.
  for (std::uint8_t i = 0; i < 12; ++i) builder.addSection(0x5000 + i, {std::uint8_t('a' + i)});
  const PeImage image = PeImage::fromBytes(builder.bytes());
  ASSERT_EQ(image.problem(), Problem::none);

  EXPECT_EQ(image.stringAt(first), "first section");
  EXPECT_EQ(image.stringAt(first + 6), "section");  // both hold it: the first wins
  EXPECT_EQ(image.stringAt(first + 14), "y");       // past the first section's bytes
  EXPECT_EQ(image.stringAt(0x3000), "third");
  EXPECT_EQ(image.stringAt(0x2FFE), "oneTHIRD");  // a string lies in one section's bytes
  for (std::uint8_t i = 0; i < 12; ++i)
    EXPECT_EQ(image.stringAt(0x5000 + i), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(image.stringAt(0x4000), "");  // no section holds it
  // A structure must lie whole in one section's bytes.
  EXPECT_EQ(image.read<WORD>(0x3004), std::optional<WORD>('d'));
  EXPECT_EQ(image.read<DWORD>(0x3004), std::nullopt);
}

// Tables whose entries share bytes are refused at once, whatever they list; a sound file with as
// many entries, each in bytes of its own, is read whole.
TEST(PeImage, TablesThatListMoreThanTheirBytesHoldAreRefusedAtOnce) {
  PeFileBuilder sharedName;
  const std::uint32_t longName = sharedName.addString(std::string(1000, 'n'));
  const std::vector<DWORD> names(20000, longName);
  IMAGE_EXPORT_DIRECTORY exports{};
  exports.NumberOfNames = static_cast<DWORD>(names.size());
  exports.AddressOfNames = sharedName.addArray(names);
  sharedName.setDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT, sharedName.addValue(exports),
                          sizeof exports);

  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } crafted[] = {
      // 8000 x 10000 imports, 80 million, in some 200 KB.
      {"import descriptors sharing one lookup table", peFileWithSharedThunks(8000, 10000)},
      {"export names all pointing at one long name", sharedName.bytes()},
  };
  for (const auto& c : crafted) {
    const auto start = std::chrono::steady_clock::now();
    const PeImage image = PeImage::fromBytes(c.bytes);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(image.problem(), Problem::tooManyEntries) << c.what;
    EXPECT_TRUE(image.imports().empty());
    EXPECT_TRUE(image.exportedNames().empty());
    std::cout << c.what << ": " << c.bytes.size() << " bytes refused in "
              << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
  }

  PeFileBuilder many;
  PeFileBuilder::Library library{"KERNEL32.dll", {}};
  for (int i = 0; i < 5000; ++i) library.functions.push_back("Function" + std::to_string(i));
  many.addImports({library});
  many.addExports("many.dll", library.functions);
  const PeImage image = PeImage::fromBytes(many.bytes());
  EXPECT_EQ(image.problem(), Problem::none);
  EXPECT_EQ(image.imports().size(), 5000u);
  EXPECT_EQ(image.exportedNames().size(), 5000u);
}

}  // namespace
