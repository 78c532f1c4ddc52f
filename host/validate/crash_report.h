// The child's last words when the plug-in crashes its process or aborts it: the exception, the
// module and offset of the faulting instruction, what it hit, and the rule broken.
#pragma once

#include <cstdint>
#include <string>

// From now on an exception that nothing handles, or abort(), ends the process as crashed, with
// its report saying how.
void reportCrashes();

// "0x0000ABCD", `digits` hexadecimal digits at least.
std::string hexText(std::uintptr_t value, int digits = 8);
