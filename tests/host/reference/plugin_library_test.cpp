#include "host/reference/plugin_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/fixtures/beside_test.h"

namespace {

std::wstring inTemp(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::wstring writeFile(const std::wstring& name, const std::vector<unsigned char>& bytes) {
  const std::wstring path = inTemp(name);
  std::ofstream file(path.c_str(), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The headers of a PE file for another processor: DOS stub, "PE", machine, and the DLL flag.
std::vector<unsigned char> peHeaders(std::uint16_t machine) {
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

std::vector<unsigned char> dosProgram() {
  std::vector<unsigned char> bytes(128, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  return bytes;
}

}  // namespace

TEST(PluginLibrary, EveryUnsuitableFileIsRefusedWithAReason) {
  const std::wstring folder = inTemp(L"plugin_library_test_folder");
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Case {
    std::wstring path;
    std::wstring reason;
  };
  const Case cases[] = {
      {inTemp(L"no_such_plugin.dll"), L"does not exist"},
      {folder, L"is a folder, not a plug-in file"},
      {writeFile(L"text_plugin.dll", {'h', 'e', 'l', 'l', 'o', '\n'}),
       L"not a Windows program file at all"},
      {writeFile(L"x64_plugin.dll", peHeaders(0x8664)), L"built for another processor"},
      {writeFile(L"dos_plugin.dll", dosProgram()), L"an old DOS program or a damaged file"},
      {besideTest(L"plugin_library_test.exe"), L"is a program (.exe), not a library"},
      {besideTest(L"not_a_plugin.dll"), L"has no export named _Xmodeler"},
  };
  for (const Case& c : cases) {
    std::wstring problem;
    EXPECT_EQ(PluginLibrary::load(c.path, problem), nullptr);
    EXPECT_NE(problem.find(c.reason), std::wstring::npos)
        << std::string(problem.begin(), problem.end());
    EXPECT_NE(problem.find(c.path), std::wstring::npos) << "names the file";
  }
}

TEST(PluginLibrary, TheDefaultIsTheLibraryBesideTheProgram) {
  EXPECT_EQ(defaultPluginPath(), besideTest(L"vagrel.dll"));
}
