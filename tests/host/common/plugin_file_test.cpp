/*
 * Tests problemBeforeLoading, which says why a file cannot become a plug-in before any load is
 * tried, and problemOfFailedLoad, which explains a LoadLibraryW failure from its error code. The
 * helpers write crafted bytes to files in the temp folder: PE headers for another processor, a
 * bare DOS header, and halves of real DLLs. Other cases use DLLs that sit beside the test program.
 * Each reason is checked as a part of the sentence, so the words around it may change freely.
 */
#include "host/common/plugin_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/common/text.h"
#include "tests/fixtures/beside_test.h"
#include "tests/fixtures/pe_file_builder.h"

namespace {

// GetTempPathW returns the folder with a trailing backslash, so the name is simply appended.
std::wstring inTemp(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// A file that cannot be opened yields an empty vector.
std::vector<unsigned char> contentsOf(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream closes when this returns, so the bytes are on disk before the path is used.
std::wstring writeFile(const std::wstring& name, const std::vector<unsigned char>& bytes) {
  const std::wstring path = inTemp(name);
  std::ofstream file(path.c_str(), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The headers of a PE file for another processor: DOS stub, "PE", machine, and the DLL flag.
std::vector<unsigned char> peHeaders(std::uint16_t machine) {
  // e_lfanew at 0x3C points to 0x80, where "PE" and two zero bytes come first; the machine follows
  // at 0x84, low byte first, so 0x8664 is written as 0x64 then 0x86. At 0x80 + 22 sit the file
  // header's characteristics, 0x2002.
  std::vector<unsigned char> bytes(512, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x80;
  bytes[0x80] = 'P';
  bytes[0x81] = 'E';
  bytes[0x84] = static_cast<unsigned char>(machine & 0xFF);
  bytes[0x85] = static_cast<unsigned char>(machine >> 8);
  bytes[0x80 + 22] = 0x02;
  bytes[0x80 + 23] = 0x20;  // IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE
  return bytes;
}

// A DOS program's header, with no PE header after it.
std::vector<unsigned char> dosProgram() {
  // e_lfanew stays zero, so no PE header is named.
  std::vector<unsigned char> bytes(128, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  return bytes;
}

// Halving a sound DLL keeps its headers but cuts away what they point to, which the test expects
// to be reported as truncated.
std::vector<unsigned char> truncated(std::vector<unsigned char> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// What a DLL built by mingw-w64's gcc without -static-libgcc is told besides: how to do without.
const std::wstring gccRunTimeAdvice =
    L"; that is a run-time library of GCC, which hosts do not have: link the DLL that needs it "
    L"with -static-libgcc to build it in";

}  // namespace

TEST(PluginFile, EachFileThatCannotLoadIsToldWhy) {
  const std::wstring folder = inTemp(L"plugin_file_test_folder");
  // The result is ignored: if a folder is left from an earlier run, it serves just as well.
  CreateDirectoryW(folder.c_str(), nullptr);
  const struct {
    std::wstring path;
    std::wstring reason;
  } cases[] = {
      {inTemp(L"no_such_plugin.dll"), L"does not exist"},
      {folder, L"is a folder, not a plug-in file"},
      {writeFile(L"text_plugin.dll", {'h', 'e', 'l', 'l', 'o', '\n'}),
       L"it is not a Windows program file at all"},
      {writeFile(L"dos_plugin.dll", dosProgram()), L"it is an old DOS program"},
      {writeFile(L"x64_plugin.dll", peHeaders(IMAGE_FILE_MACHINE_AMD64)), L"is a 64-bit DLL"},
      {writeFile(L"arm_plugin.dll", peHeaders(0x01C4)), L"built for another processor"},
      {besideTest(L"plugin_file_test.exe"), L"is a program (.exe), not a DLL"},
      {writeFile(L"half_plugin.dll", truncated(contentsOf(besideTest(L"vagrel.dll")))),
       L"is truncated: the file ends after"},
      {besideTest(L"needs_missing_library.dll"), L"needs missing_library.dll, which is missing"},
      {besideTest(L"needs_libgcc.dll"),
       L"needs libgcc_s_dw2-1.dll, which is missing: the loader finds it nowhere it looks (beside "
       L"the host program, in the system folders, in the current folder, on PATH)" +
           gccRunTimeAdvice},
      // 80 million imports in some 200 KB: refused from its size, without listing them.
      {writeFile(L"crafted_plugin.dll", peFileWithSharedThunks(8000, 10000)),
       L"its tables list more imports or exports than its 201059 bytes can hold"},
  };
  for (const auto& c : cases) {
    // Each file is only examined here, never loaded.
    const std::wstring problem = problemBeforeLoading(c.path);
    EXPECT_NE(problem.find(c.reason), std::wstring::npos)
        << narrow(c.path) << ": " << narrow(problem);
  }
}

TEST(PluginFile, APlugInThatLoadsHasNoProblem) {
  EXPECT_EQ(problemBeforeLoading(besideTest(L"vagrel.dll")), L"");
  EXPECT_EQ(missingLibrary(besideTest(L"vagrel.dll")), L"");
}

TEST(PluginFile, ARefusedLoadNamesTheMissingLibrary) {
  const struct {
    const wchar_t* file;
    std::wstring reason;
  } cases[] = {
      {L"needs_missing_library.dll",
       L"could not be loaded: it needs missing_library.dll, which is missing"},
      {L"needs_libgcc.dll",
       L"could not be loaded: it needs libgcc_s_dw2-1.dll, which is missing" + gccRunTimeAdvice},
  };
  for (const auto& c : cases) {
    const std::wstring path = besideTest(c.file);
    // The error mode suppresses the system's dialogs for the failed load; it is restored before
    // the assertion, which can end the test early.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE module = LoadLibraryW(path.c_str());
    // Read at once after the load, before other calls can change it.
    const DWORD error = GetLastError();
    SetErrorMode(previousMode);
    ASSERT_EQ(module, nullptr) << narrow(path);
    EXPECT_EQ(problemOfFailedLoad(path, error), c.reason);
  }
}
