/*
 * Checks the shared parameter texts and their conversion into pathParameters against the reference
 * length the recording host reports; the fixture installs that host as hostInterface around each
 * test, and setTexts fills the four 16-byte fields before converting. Later tests hold the results
 * fixed under a comma-decimal locale and under the x87 and SSE settings a host thread may leave,
 * and those settings must come back unchanged.
 */
#include "parameters/parameter_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>

#include "path/random_path.h"
#include "plugin/plugin_state.h"
#include "tests/fixtures/floating_point_settings.h"
#include "tests/fixtures/recording_host.h"

namespace {

class ParameterTextsTest : public testing::Test {
 protected:
  void SetUp() override { hostInterface = &host.record(); }
  void TearDown() override { hostInterface = nullptr; }

  // strncpy pads with zeros to 16 bytes and writes no terminator when the text fills all 16.
  static void setTexts(const char* vertices, const char* x, const char* y, const char* z) {
    std::strncpy(parameterTexts.vertexText, vertices, 16);
    std::strncpy(parameterTexts.ratioXText, x, 16);
    std::strncpy(parameterTexts.ratioYText, y, 16);
    std::strncpy(parameterTexts.ratioZText, z, 16);
  }

  RecordingHost host;
};

// Only each default text and its zero are written: "10" uses bytes 0 to 2, so byte 3 keeps its
// 'x', and "0.10" leaves bytes 5 to 15 alone.
TEST_F(ParameterTextsTest, ResetWritesTheDefaultsAndLeavesTheRestOfEachField) {
  std::memset(&parameterTexts, 'x', sizeof parameterTexts);
  resetParameterTexts();
  EXPECT_EQ(fieldText(parameterTexts.vertexText), "10");
  EXPECT_EQ(fieldText(parameterTexts.ratioXText), "0.10");
  EXPECT_EQ(fieldText(parameterTexts.ratioYText), "0.10");
  EXPECT_EQ(fieldText(parameterTexts.ratioZText), "0.10");
  EXPECT_EQ(parameterTexts.vertexText[3], 'x');
  EXPECT_EQ(parameterTexts.ratioZText[15], 'x');
}

TEST_F(ParameterTextsTest, DefaultsConvertAgainstTheReferenceLength) {
  struct Case {
    double referenceLength;
    std::int32_t range;
  };
  // The default 0.10 times the reference length, truncated toward zero: 100 gives 10, -30 gives -3
  // and 0 gives 0.
  for (const Case& c : {Case{100, 10}, Case{1000, 100}, Case{0, 0}, Case{-30, -3}}) {
    host.referenceLength = c.referenceLength;
    resetParameterTexts();
    pathParameters = {-1, -1, -1, -1};
    convertParameterTexts();
    EXPECT_EQ(pathParameters.vertexTotal, 10);
    EXPECT_EQ(pathParameters.rangeX, c.range);
    EXPECT_EQ(pathParameters.rangeY, c.range);
    EXPECT_EQ(pathParameters.rangeZ, c.range);
  }
}

TEST_F(ParameterTextsTest, EachFieldConvertsToItsOwnParameter) {
  host.referenceLength = 10;
  // With a reference length of 10, " 250x" reads as 250, -0.5 gives -5, a signed infinity gives 0,
  // and 1e1 gives 100.
  setTexts(" 250x", "-0.5", "+INF", "1e1");
  convertParameterTexts();
  EXPECT_EQ(pathParameters.vertexTotal, 250);
  EXPECT_EQ(pathParameters.rangeX, -5);
  EXPECT_EQ(pathParameters.rangeY, 0);
  EXPECT_EQ(pathParameters.rangeZ, 100);
}

TEST_F(ParameterTextsTest, EmptyFieldsConvertToZero) {
  setTexts("", "", "", "");
  convertParameterTexts();
  EXPECT_EQ(pathParameters.vertexTotal, 0);
  EXPECT_EQ(pathParameters.rangeX, 0);
  EXPECT_EQ(pathParameters.rangeY, 0);
  EXPECT_EQ(pathParameters.rangeZ, 0);
}

// The field is read only up to its sixteenth byte, so the vertex total is the low 32 bits of the
// 16-digit number.
TEST_F(ParameterTextsTest, AFieldWithoutItsZeroIsReadOnlyToItsEnd) {
  std::memcpy(parameterTexts.vertexText, "1234567890123456", 16);  // no zero inside the field
  std::memcpy(parameterTexts.ratioXText, "7\0", 2);
  EXPECT_EQ(fieldText(parameterTexts.vertexText).size(), 16U);
  convertParameterTexts();
  EXPECT_EQ(pathParameters.vertexTotal,
            static_cast<std::int32_t>(1234567890123456ULL & 0xFFFFFFFFU));
}

TEST_F(ParameterTextsTest, TheConversionDoesNotDependOnTheProcessLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  // The candidate names cover POSIX and Windows spellings; the first one that can be set and has a
  // comma decimal point is used.
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German"}) {
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      comma = name;
      break;
    }
  }
  if (comma == nullptr) {
    std::setlocale(LC_ALL, previous.c_str());
    GTEST_SKIP() << "no locale with a comma as decimal separator can be set here";
  }
  host.referenceLength = 100;
  setTexts("12", "0.29", "0.53", "1,5");
  convertParameterTexts();
  // The locale is restored before the checks, as it is before the skip above, so no later test
  // runs under it.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(pathParameters.vertexTotal, 12);
  // 0.29 still gives 28, and "1,5" reads only as 1 (times 100), so the conversion keeps the period
  // as the decimal point.
  EXPECT_EQ(pathParameters.rangeX, 28);
  EXPECT_EQ(pathParameters.rangeY, 53);
  EXPECT_EQ(pathParameters.rangeZ, 100) << "the comma ends the number in " << comma;
}

#if defined(__i386__) || defined(__x86_64__)
std::uint16_t x87ControlWord() { return floatingPointControl().x87; }

void setX87ControlWord(std::uint16_t word) {
  FloatingPointControl control = floatingPointControl();
  control.x87 = word;
  setFloatingPointControl(control);
}

// A host thread may run the x87 unit at 24-bit precision or with another rounding; the
// conversion gives the same numbers and leaves the control word as it found it.
TEST_F(ParameterTextsTest, TheConversionDoesNotDependOnTheX87ControlWord) {
  const std::uint16_t original = x87ControlWord();
  host.referenceLength = 100;
  // The values replace the x87 precision control (bits 8 and 9) and rounding control (bits 10 and
  // 11): 24-bit, 53-bit and 64-bit precision, then truncation at 24 and at 53 bits.
  for (int precisionAndRounding : {0x0000, 0x0200, 0x0300, 0x0C00, 0x0E00}) {
    const auto word = static_cast<std::uint16_t>((original & ~0x0F00) | precisionAndRounding);
    setX87ControlWord(word);
    setTexts("12", "0.29", "0.53", "1e308");
    convertParameterTexts();
    // Read before restoring, so the check sees what the conversion left.
    const std::uint16_t after = x87ControlWord();
    setX87ControlWord(original);
    EXPECT_EQ(after, word);
    EXPECT_EQ(pathParameters.rangeX, 28) << std::hex << word;
    EXPECT_EQ(pathParameters.rangeY, 53) << std::hex << word;
    EXPECT_EQ(pathParameters.rangeZ, 0) << std::hex << word;  // an infinite product
  }
}

// Nor on the SSE rounding mode, flush-to-zero or denormals-are-zero, which it leaves as it found
// them. (The status flags are no setting: a conversion may raise the inexact flag.)
TEST_F(ParameterTextsTest, TheConversionDoesNotDependOnTheSseSettings) {
  for (const FloatingPointSetting& setting : floatingPointSettings) {
    withFloatingPointSetting(setting, [&] {
      auto expectRanges = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
        const std::uint32_t before = floatingPointControl().mxcsr;
        convertParameterTexts();
        EXPECT_EQ(floatingPointControl().mxcsr & mxcsrSettingBits, before & mxcsrSettingBits)
            << setting.name();
        EXPECT_EQ(pathParameters.rangeX, x) << setting.name() << ": " << parameterTexts.ratioXText;
        EXPECT_EQ(pathParameters.rangeY, y) << setting.name() << ": " << parameterTexts.ratioYText;
        EXPECT_EQ(pathParameters.rangeZ, z) << setting.name() << ": " << parameterTexts.ratioZText;
      };
      host.referenceLength = 100;
      setTexts("12", "0.29", "0.53", "1e308");
      expectRanges(28, 53, 0);
      host.referenceLength = 10;
      // 0.7 × 10 is 7 only when rounded to nearest; rounded downward or toward zero, the hardware
      // gives 6.999999999999999, which would truncate to 6.
      setTexts("12", "0.7", "-0.7", "2.9");
      expectRanges(7, -7, 29);
    });
  }
}
#endif

}  // namespace
