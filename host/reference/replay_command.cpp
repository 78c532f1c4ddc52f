/*
 * Builds the replay command word by word: the host command, then the plug-in path, --headless and
 * the run's settings, each quoted for the shell the host was started from. A non-empty runScript
 * means bash with POSIX quoting; otherwise Windows quoting is used.
 */
#include "host/reference/replay_command.h"

#include <charconv>
#include <functional>

namespace {

// The shortest text that reads back as the same double.
std::string exactNumber(double value) {
  char text[32];
  // 32 characters hold the shortest form of any double, so ptr marks the end of the text.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

}  // namespace

std::string hostCommandOf(const HostArguments& arguments) {
  if (arguments.runScript.empty()) return windowsWord(arguments.programTyped);
  return "bash " + shellWord(arguments.runScript);
}

std::string replayCommand(const HostArguments& arguments, const ReplayedRun& run) {
  const std::function<std::string(const std::string&)> quoted =
      arguments.runScript.empty() ? windowsWord : shellWord;
  std::string command = hostCommandOf(arguments);
  const auto add = [&command](const std::string& word) { command.append(" ").append(word); };
  if (!arguments.plugin.empty()) add(quoted(arguments.plugin));
  add("--headless");
  if (run.clockSecond) {
    add("--clock-second");
    add(std::to_string(*run.clockSecond));
  }
  if (run.vagrelTexts) {
    add("--vertices");
    // Index 0 holds the vertex count and 1 to 3 hold the ratios.
    add(quoted((*run.vagrelTexts)[0]));
    add("--ratios");
    for (std::size_t i = 1; i < run.vagrelTexts->size(); ++i) add(quoted((*run.vagrelTexts)[i]));
  } else {
    // Without Vagrel's texts, each --type pair is rebuilt as id=text and quoted as one word.
    for (const TypedText& typed : arguments.run.typed) {
      add("--type");
      add(quoted(std::to_string(typed.controlId) + "=" + typed.text));
    }
  }
  if (arguments.run.cancel) add("--cancel");
  add("--reference-length");
  // The shortest round-trip text gives the replayed run the very same double.
  add(exactNumber(run.referenceLength));
  add("--cursor");
  for (std::int32_t c : run.cursor) add(std::to_string(c));
  if (arguments.run.outGiven) {
    add("--out");
    add(quoted(arguments.run.outFolder));
  }
  return command;
}
