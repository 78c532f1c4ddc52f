// The checks of a run as a JUnit XML file, as CI systems read it: one test case per check with
// its time; a failure element for a check that failed, crashed or hung (its type the outcome,
// its message the check's line with the rule in full), an error element for the validator's own
// failure, a skipped one for a check that does not apply; and in each case's properties the
// outcome, the rule and the command that repeats it. Portable.
#pragma once

#include <string>
#include <vector>

#include "run_report.h"

// The whole file; `suite` names the test suite (the plug-in, as the user typed it).
std::string junitXml(const std::string& suite, const std::vector<CheckRun>& runs);

// `text` as XML character data or an attribute's value: the five special characters as
// entities, and a control character that XML 1.0 cannot hold as U+FFFD.
std::string xmlText(const std::string& text);
