#include "child_main.h"

#include "check_report.h"
#include "crash_report.h"
#include "host/common/dialog_driver.h"
#include "host/common/file_name.h"
#include "host/common/plain_host_window.h"

namespace {

// Where the validator's host window stands: clear of the screen's edge, as large as a small
// modeller's.
constexpr RECT hostWindowPlace = {10, 10, 650, 490};

const Check* findCheck(const std::string& name) {
  for (const Check& check : checkRegistry()) {
    if (name == check.name) return &check;
  }
  return nullptr;
}

}  // namespace

int runChild(const std::string& pluginPath, const std::string& checkName, std::uint32_t seed,
             bool vagrel, bool strict, const std::string& reportPath,
             const std::string& progressName) {
  openReport(reportPath, progressName);
  reportCrashes();
  const Check* check = findCheck(checkName);
  if (check == nullptr) {
    reportVerdict(validatorError("no check named " + checkName));
    return 1;  // the parent goes by the report
  }
  CheckContext context;
  context.pluginPath = pluginPath;
  context.moduleName = fileNameOf(pluginPath);
  context.seed = seed;
  context.vagrel = vagrel;
  context.strict = strict;
  PlainHostWindow hostWindow(L"Validator host", hostWindowPlace);
  context.window = &hostWindow;
  context.hostWindow = hostWindow.handle();
  DialogDriver driver(L"");
  context.driver = &driver;
  if (!check->loadsPluginItself) {
    if (const auto verdict = loadPlugin(context, hostrule::importsWhatXpHas)) {
      reportVerdict(*verdict);
      return 1;
    }
    checking(hostrule::nothingEscapes);
  }
  const Verdict verdict = check->run(context);
  reportVerdict(verdict);
  // The plug-in stays loaded: its unloading is the lifecycle check's matter.
  return verdict.outcome == Outcome::pass || verdict.outcome == Outcome::skip ? 0 : 1;
}
