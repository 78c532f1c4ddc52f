/*
 * Checks stepRangeNote, which takes three ratio texts in R/L, F/B, U/D order and a reference
 * length. It returns an empty string when the step ranges need no word, or else a note. One group
 * expects no note, one expects every way all ranges can be 0 to be named, and one expects an
 * oversized range to say what value it became.
 */
#include "host/reference/step_ranges.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every note about all ranges being 0 carries this ending, before any figures.
constexpr char onCursor[] = ", so every vertex sits on the 3D cursor";

struct Case {
  std::array<std::string, 3> ratios;
  double referenceLength;
  std::string note;
};

}  // namespace

TEST(StepRanges, RangesAsTheRatiosSuggestNeedNoWord) {
  // No note as long as not every range is 0 and none leaves the window; the last case puts R/L and
  // F/B exactly on the window's two ends.
  const Case cases[] = {
      {{"0.10", "0.10", "0.10"}, 100, ""},
      {{"-0.5", "0.29", "1,5"}, 3, ""},
      // One axis at 0 is a flat path, which may well be meant.
      {{"0.10", "abc", "0.10"}, 100, ""},
      // The largest range the window holds on each side.
      {{"1073741823", "-715827882", "1"}, 1, ""},
  };
  // The note field only labels a failure here.
  for (const Case& c : cases) EXPECT_EQ(stepRangeNote(c.ratios, c.referenceLength), "") << c.note;
}

// Each cause of a range 0 in words, the figures that show it after them.
TEST(StepRanges, EveryRangeZeroSaysWhy) {
  // Causes are grouped by kind, axes named in R/L, F/B, U/D order, with figures only for products:
  // 0.10 x 0.5 = 0.05 truncates to 0, 1e300 x 0.10 = 1e299 is not below 2^63, and 4294967296 =
  // 2^32 keeps 0 in its low 32 bits.
  const Case cases[] = {
      {{"abc", "abc", "abc"},
       100,
       "every step range is 0: the ratios \"abc\", \"abc\" and \"abc\" are no numbers" +
           std::string(onCursor)},
      {{"0.10", "0.10", "0.10"},
       0,
       "every step range is 0: the reference length is 0" + std::string(onCursor)},
      {{"0.10", "0.10", "0.10"},
       0.5,
       "every step range is 0: the ratios \"0.10\", \"0.10\" and \"0.10\" times the reference "
       "length 0.5 are less than 1" +
           std::string(onCursor) + " (0.10 x 0.5 = 0.05, which truncates to 0 on each axis)"},
      {{"0.10", "0.10", "0.10"},
       1e300,
       "every step range is 0: the ratios \"0.10\", \"0.10\" and \"0.10\" times the reference "
       "length 1e+300 are too large for a step range" +
           std::string(onCursor) + " (0.10 x 1e+300 = 1e+299, not below 2^63 on each axis)"},
      {{"abc", "0", "+INF"},
       100,
       "every step range is 0: the R/L ratio \"abc\" is no number, the F/B ratio \"0\" is 0 and "
       "the U/D ratio \"+INF\" is infinite" +
           std::string(onCursor)},
      {{"-NAN", "", "-NAN"},
       100,
       "every step range is 0: the R/L and U/D ratios \"-NAN\" and \"-NAN\" are not numbers and "
       "the F/B ratio \"\" is no number" +
           std::string(onCursor)},
      {{"4294967296", "0.001", "-0.001"},
       1,
       "every step range is 0: the R/L ratio \"4294967296\" times the reference length 1 is too "
       "large for a step range and the F/B and U/D ratios \"0.001\" and \"-0.001\" times the "
       "reference length 1 are less than 1" +
           std::string(onCursor) +
           " (4294967296 x 1 = 4294967296, whose low 32 bits are 0, 0.001 x 1 = 0.001, which "
           "truncates to 0 and -0.001 x 1 = -0.001, which truncates to 0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(stepRangeNote(c.ratios, c.referenceLength), c.note);
}

// Beyond the window the generator limits a range; beyond 32 bits it keeps the low 32 bits,
// which may change its sign.
TEST(StepRanges, ARangeTooLargeSaysWhatItBecame) {
  const std::string window = " the window, -715827882 to 1073741823)";
  // 1e8 x 100 = 1e10 has low 32 bits 1410065408, above the window, so it is limited to 1073741823;
  // -1e7 x 100 = -1e9 lies below -715827882 and is limited to it; -1e10 x 100 = -1e12 has low 32
  // bits 727379968, inside the window, so it is kept and the note names no window.
  const Case cases[] = {
      {{"1e8", "0.10", "0.10"},
       100,
       "the R/L ratio \"1e8\" is too large for a step range, which was limited to the window the "
       "generator keeps ranges in and became 1073741823 (1e8 x 100 = 10000000000, whose low 32 "
       "bits, 1410065408, lie above" +
           window},
      {{"0.10", "-1e7", "0.10"},
       100,
       "the F/B ratio \"-1e7\" is too large for a step range, which was limited to the window the "
       "generator keeps ranges in and became -715827882 (-1e7 x 100 = -1000000000, below" +
           window},
      {{"0.10", "0.10", "-1e10"},
       100,
       "the U/D ratio \"-1e10\" is too large for a step range, which became 727379968 (-1e10 x "
       "100 = -1000000000000, whose low 32 bits are 727379968)"},
  };
  for (const Case& c : cases) EXPECT_EQ(stepRangeNote(c.ratios, c.referenceLength), c.note);
}
