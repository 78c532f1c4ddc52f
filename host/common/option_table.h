// The one way the host programs read their command lines: a table of options, each with how many
// values it takes, what they are (said when they are missing or wrong) and what it does with
// them; every other word is an operand, which the program's own rule takes. Texts are UTF-8, as
// a program's wide command line becomes them. Portable, so that a program's reading of its
// arguments is tested natively.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

template <typename Arguments>
struct Option {
  const char* name;  // "--seed"
  std::size_t values;
  std::string takes;  // "a whole number from 0 to 4294967295"
  // False when a value is not what the option takes.
  std::function<bool(const std::string* values, Arguments& arguments)> apply;
  // False for an option that passes between a program's own processes: it is not offered.
  bool offered = true;
};

// Takes a word that is no option; empty, or why the word is wrong.
template <typename Arguments>
using OperandRule = std::function<std::string(const std::string& word, Arguments& arguments)>;

// Reads `args` into `arguments` by `table` and `operand`. Empty when they are right; otherwise
// one line that names the wrong argument and what it takes. An option given twice counts the
// last time; "-h" and "/?" are "--help". `given` receives the names of the options given.
template <typename Arguments>
std::string readOptions(const std::vector<std::string>& args,
                        const std::vector<Option<Arguments>>& table, const std::string& program,
                        const OperandRule<Arguments>& operand, Arguments& arguments,
                        std::vector<std::string>* given = nullptr) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string word = args[i] == "-h" || args[i] == "/?" ? "--help" : args[i];
    const Option<Arguments>* option = nullptr;
    for (const Option<Arguments>& candidate : table) {
      if (word == candidate.name) option = &candidate;
    }
    if (option == nullptr) {
      if (word.empty() || word[0] != '-') {
        if (std::string problem = operand(word, arguments); !problem.empty()) return problem;
        continue;
      }
      std::string offered;
      for (const Option<Arguments>& candidate : table) {
        if (candidate.offered)
          offered += (offered.empty() ? "" : ", ") + std::string(candidate.name);
      }
      return word + " is not an option of " + program + "; its options: " + offered;
    }
    const std::size_t left = args.size() - i - 1;
    if (left < option->values) {
      return word + " takes " + option->takes + "; " + std::to_string(left) + " given";
    }
    if (!option->apply(&args[i + 1], arguments)) {
      std::string values;
      for (std::size_t k = 1; k <= option->values; ++k)
        values += (k > 1 ? " \"" : "\"") + args[i + k] + "\"";
      return word + " takes " + option->takes + ", not " + values;
    }
    if (given != nullptr) given->push_back(word);
    i += option->values;
  }
  return {};
}

// The whole number a text holds: an optional minus sign and digits, within 64 bits.
inline std::optional<std::int64_t> parseWholeNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return {};
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (read.ec != std::errc() || read.ptr != end) return {};
  return value;
}

// The same, within [lowest, highest].
inline std::optional<std::int64_t> parseWholeNumber(const std::string& text, std::int64_t lowest,
                                                    std::int64_t highest) {
  const std::optional<std::int64_t> value = parseWholeNumber(text);
  if (!value || *value < lowest || *value > highest) return {};
  return value;
}
