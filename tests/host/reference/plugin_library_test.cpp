#include "host/reference/plugin_library.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/beside_test.h"

// Why each kind of file cannot load is the plug-in file check's test; here, that the host
// refuses it, names the file and gives the reason.
TEST(PluginLibrary, AnUnsuitableFileIsRefusedWithItsNameAndTheReason) {
  const struct {
    std::wstring path;
    std::wstring reason;
  } cases[] = {
      {besideTest(L"no_such_plugin.dll"), L"does not exist"},
      {besideTest(L"needs_missing_library.dll"), L"needs missing_library.dll, which is missing"},
      {besideTest(L"not_a_plugin.dll"), L"has no export named _Xmodeler"},
  };
  for (const auto& c : cases) {
    std::wstring problem;
    EXPECT_EQ(PluginLibrary::load(c.path, problem), nullptr);
    EXPECT_EQ(problem.rfind(L"the plug-in file \"" + c.path + L"\" ", 0), 0U)
        << "names the file first";
    EXPECT_NE(problem.find(c.reason), std::wstring::npos);
  }
}

TEST(PluginLibrary, TheDefaultIsTheLibraryBesideTheProgram) {
  EXPECT_EQ(defaultPluginPath(), besideTest(L"vagrel.dll"));
}
