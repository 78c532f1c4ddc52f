#include "host/common/floating_point_control.h"

#include <gtest/gtest.h>

#include <string>

// The default states of a Windows thread: x87 0x027F (53-bit, to nearest, all masked), MXCSR
// 0x1F80 (to nearest, all masked, no FTZ or DAZ).
TEST(FloatingPointControl, AChangeOfSettingsIsToldInWordsBesideTheHex) {
  const struct {
    FloatingPointControl before, after;
    std::string told;
  } cases[] = {
      {{0x027F, 0x1F80}, {0x027F, 0x1F80}, ""},
      // Exception flags that an inexact operation raises are no settings.
      {{0x027F, 0x1F80}, {0x027F, 0x1FA0}, ""},
      {{0x037F, 0x1F80},
       {0x027F, 0x1F80},
       "x87 control word 0x037F -> 0x027F (precision 64-bit -> 53-bit)"},
      {{0x027F, 0x1F80},
       {0x0E7B, 0x1F80},
       "x87 control word 0x027F -> 0x0E7B (rounding nearest -> zero, exceptions all masked -> "
       "division by zero unmasked)"},
      {{0x027F, 0x1F80},
       {0x027F, 0x9FC0},
       "MXCSR 0x1F80 -> 0x9FC0 (flush-to-zero off -> on, denormals-are-zero off -> on)"},
      {{0x007F, 0x3F80},
       {0x027F, 0x1B80},
       "x87 control word 0x007F -> 0x027F (precision 24-bit -> 53-bit); MXCSR 0x3F80 -> 0x1B80 "
       "(rounding down -> nearest, exceptions all masked -> overflow unmasked)"},
      {{0x027F, 0x1F80},
       {0x127F, 0x1F80},
       "x87 control word 0x027F -> 0x127F (bits of no setting named here)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describeSettingsChange(c.before, c.after), c.told);
}
