/*
 * Tests PluginLibrary::load. On failure it returns null and fills LoadProblem with the stage that
 * refused the file and a sentence about it. On success it returns an object that holds the module
 * and its entry. The cases here only check the stage and the naming; the reasons themselves are
 * tested by problemBeforeLoading's tests.
 */
#include "host/common/plugin_library.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/beside_test.h"

// Why each kind of file cannot load is the plug-in file check's test; here, that the loader
// refuses it at the right stage, names the file as shown and gives the reason.
TEST(PluginLibrary, AnUnsuitableFileIsRefusedWithItsNameAndTheReason) {
  const struct {
    std::wstring path;
    LoadProblem::Stage stage;
    std::wstring reason;
  } cases[] = {
      {besideTest(L"no_such_plugin.dll"), LoadProblem::Stage::file, L"does not exist"},
      {besideTest(L"needs_missing_library.dll"), LoadProblem::Stage::file,
       L"needs missing_library.dll, which is missing"},
      {besideTest(L"not_a_plugin.dll"), LoadProblem::Stage::entry,
       L"has no export named _Xmodeler; export it undecorated"},
  };
  for (const auto& c : cases) {
    LoadProblem problem;
    // The third argument is the name the sentence shows in place of the path.
    EXPECT_EQ(PluginLibrary::load(c.path, problem, L"shown.dll"), nullptr);
    EXPECT_EQ(problem.stage, c.stage);
    // rfind from 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(problem.sentence.rfind(L"the plug-in file \"shown.dll\" ", 0), 0U)
        << "names the file as shown, first";
    EXPECT_NE(problem.sentence.find(c.reason), std::wstring::npos) << problem.sentence;
  }
  // With no shown name given, the full path is quoted.
  EXPECT_EQ(PluginLibrary::problemWithFile(besideTest(L"no_such_plugin.dll")),
            L"the plug-in file \"" + besideTest(L"no_such_plugin.dll") + L"\" does not exist");
}

TEST(PluginLibrary, APlugInLoadsWithItsEntryAndUnloadsWithTheObject) {
  LoadProblem problem;
  auto plugin = PluginLibrary::load(besideTest(L"fake_plugin.dll"), problem);
  ASSERT_NE(plugin, nullptr) << problem.sentence;
  EXPECT_EQ(problem.stage, LoadProblem::Stage::none);
  EXPECT_EQ(reinterpret_cast<void*>(plugin->entry()),
            reinterpret_cast<void*>(GetProcAddress(plugin->module(), pluginEntryName)));
  EXPECT_EQ(plugin->name(), besideTest(L"fake_plugin.dll"));
  plugin.reset();
  // A null handle after reset means destroying the object unloaded the DLL from the process.
  EXPECT_EQ(GetModuleHandleW(besideTest(L"fake_plugin.dll").c_str()), nullptr);
}

TEST(PluginLibrary, TheDefaultIsTheLibraryBesideTheProgram) {
  EXPECT_EQ(defaultPluginPath(), besideTest(L"vagrel.dll"));
}
