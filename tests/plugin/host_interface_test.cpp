#include "plugin/host_interface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A report between processes carries a copy of a rule's text, not its address.
TEST(HostRule, EachRuleIsFoundByACopyOfItsTextWithItsStrength) {
  for (const hostrule::Rule& rule : hostrule::rules) {
    SCOPED_TRACE(rule.name);
    const std::string copy = rule.text;
    EXPECT_EQ(hostrule::findRule(copy), &rule);  // and by no other rule before it
    EXPECT_EQ(hostrule::strengthOf(copy), rule.strength);
  }
}

TEST(HostRule, ATextThatIsNoRulesIsFoundNowhereAndCountsAsHarmingTheHost) {
  const std::string misquoted = std::string(hostrule::stopAfterHostFault) + ".";
  for (const std::string& text : {std::string(), std::string("edges join"), misquoted}) {
    EXPECT_EQ(hostrule::findRule(text), nullptr) << text;
    EXPECT_EQ(hostrule::strengthOf(text), hostrule::Strength::harmsHost) << text;
  }
  EXPECT_EQ(hostrule::strengthOf(hostrule::stopAfterHostFault), hostrule::Strength::goodPractice);
}

}  // namespace
