/*
 * Builds the kinds of verdict a check returns and loads the plug-in for a check, turning a failed
 * load into a failed verdict. It also spells lists of numbers as English ordinals for the
 * registry's descriptions. loadPlugin names its rule before loading, so a crash inside the load is
 * laid to that rule. It reports progress whether or not the load worked.
 */
#include "check.h"

#include "checks.h"

#include "host/common/text.h"

Verdict pass(std::string detail) { return {Outcome::pass, nullptr, std::move(detail), {}}; }

Verdict fail(const char* rule, std::string detail) {
  return {Outcome::fail, rule, std::move(detail), {}};
}

Verdict skip(std::string why) { return {Outcome::skip, nullptr, std::move(why), {}}; }

Verdict validatorError(std::string what) { return {Outcome::error, nullptr, std::move(what), {}}; }

std::optional<Verdict> loadPlugin(CheckContext& context, const char* unloadableRule,
                                  const std::string& which, bool firstLoad) {
  checking(unloadableRule);
  LoadProblem problem;
  context.plugin =
      PluginLibrary::load(widen(context.pluginPath), problem, widen(context.moduleName), firstLoad);
  reportProgress();
  if (context.plugin) return std::nullopt;
  const bool noEntry = problem.stage == LoadProblem::Stage::entry;
  // A library without the entry is reported unusable even on a later load, since no check could
  // call it.
  if (firstLoad || noEntry) reportPluginUnusable();
  const char* rule = noEntry ? hostrule::exportsEntry : unloadableRule;
  return fail(rule, (which.empty() ? "" : which + " failed: ") + narrow(problem.sentence));
}

std::string ordinals(const std::int32_t* numbers, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t n = numbers[i];
    // The tens test comes first, so 11, 12, 13 and 112 take "th", while 21 takes "st" and 22 takes
    // "nd".
    const char* suffix = n % 100 / 10 == 1 ? "th"
                         : n % 10 == 1     ? "st"
                         : n % 10 == 2     ? "nd"
                         : n % 10 == 3     ? "rd"
                                           : "th";
    // Joins with commas and "or" before the last, giving for example "1st, 2nd or 3rd".
    text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(n) + suffix;
  }
  return text;
}
