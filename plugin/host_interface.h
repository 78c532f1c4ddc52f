// The host contract as the project's C++ code uses it: the layout, the entry and the rules of
// plugin/host_contract.h (the contract itself, for C and C++ alike, read it first), and the rules
// as constants that the hosts and the validator quote, each with its strength.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin/host_contract.h"

namespace hostrule {

// How much a breach matters (see THE RULES in host_contract.h).
enum class Strength {
  harmsHost = VAGREL_HARMS_HOST,        // a correct host is harmed: every plug-in keeps it
  goodPractice = VAGREL_GOOD_PRACTICE,  // a correct host is not harmed: a good plug-in keeps it
};

// Each rule once: its name here and the name of its macros in host_contract.h.
#define VAGREL_HOST_RULES(RULE)                                        \
  RULE(reserveBeforeAppend, RESERVE_BEFORE_APPEND)                     \
  RULE(rereadAfterHostCall, REREAD_AFTER_HOST_CALL)                    \
  RULE(writeOnlyAppendedPositions, WRITE_ONLY_APPENDED_POSITIONS)      \
  RULE(edgesJoinExistingVertices, EDGES_JOIN_EXISTING_VERTICES)        \
  RULE(notifyOnceWhenChanged, NOTIFY_ONCE_WHEN_CHANGED)                \
  RULE(notifyExactlyWhenChanged, NOTIFY_EXACTLY_WHEN_CHANGED)          \
  RULE(resultTellsChange, RESULT_TELLS_CHANGE)                         \
  RULE(resultExactlyWhenChanged, RESULT_EXACTLY_WHEN_CHANGED)          \
  RULE(stopAfterHostFault, STOP_AFTER_HOST_FAULT)                      \
  RULE(leaveThreadAsFound, LEAVE_THREAD_AS_FOUND)                      \
  RULE(nothingEscapes, NOTHING_ESCAPES)                                \
  RULE(surviveRefusalsAndNullRecord, SURVIVE_REFUSALS_AND_NULL_RECORD) \
  RULE(noLeaks, NO_LEAKS)                                              \
  RULE(exportsEntry, EXPORTS_ENTRY)                                    \
  RULE(callerCleansStack, CALLER_CLEANS_STACK)                         \
  RULE(importsWhatXpHas, IMPORTS_WHAT_XP_HAS)

// The rules' texts: hostrule::reserveBeforeAppend is "reserve exactly one more element ...".
// One array each, so that a rule may also be told by its address.
#define VAGREL_HOST_RULE_TEXT(name, MACRO) inline constexpr char name[] = VAGREL_RULE_##MACRO;
VAGREL_HOST_RULES(VAGREL_HOST_RULE_TEXT)
#undef VAGREL_HOST_RULE_TEXT

struct Rule {
  const char* name;  // "reserveBeforeAppend"
  const char* text;  // the text above
  Strength strength;
};

#define VAGREL_HOST_RULE_ROW(name, MACRO) \
  Rule{#name, name, static_cast<Strength>(VAGREL_RULE_##MACRO##_STRENGTH)},
inline constexpr Rule rules[] = {VAGREL_HOST_RULES(VAGREL_HOST_RULE_ROW)};
#undef VAGREL_HOST_RULE_ROW
#undef VAGREL_HOST_RULES

// The rule whose text `text` is (a verdict or a breach quotes one, and a report between
// processes carries a copy of it), or null when it is no rule's.
constexpr const Rule* findRule(std::string_view text) {
  for (const Rule& rule : rules) {
    if (text == rule.text) return &rule;
  }
  return nullptr;
}

// The strength of the rule whose text `text` is. A text that is no rule's counts as harming
// the host, so that a misquoted rule never makes a failure milder.
constexpr Strength strengthOf(std::string_view text) {
  const Rule* rule = findRule(text);
  return rule != nullptr ? rule->strength : Strength::harmsHost;
}

}  // namespace hostrule
