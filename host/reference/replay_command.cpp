#include "host/reference/replay_command.h"

#include <charconv>

namespace {

// The shortest text that reads back as the same double.
std::string exactNumber(double value) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

}  // namespace

std::string shellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.,_/:=") ==
          std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string replayCommand(const HostArguments& arguments, const ReplayedRun& run) {
  std::string command = hostCommand;
  const auto add = [&command](const std::string& word) { command.append(" ").append(word); };
  if (!arguments.plugin.empty()) add(shellWord(arguments.plugin));
  add("--headless");
  add("--clock-second");
  add(std::to_string(run.clockSecond));
  add("--vertices");
  add(shellWord(run.texts[0]));
  add("--ratios");
  for (std::size_t i = 1; i < run.texts.size(); ++i) add(shellWord(run.texts[i]));
  add("--reference-length");
  add(exactNumber(run.referenceLength));
  add("--cursor");
  for (std::int32_t c : run.cursor) add(std::to_string(c));
  if (arguments.run.outGiven) {
    add("--out");
    add(shellWord(arguments.run.outFolder));
  }
  return command;
}
