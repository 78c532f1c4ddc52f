// The floating-point settings of the calling thread: the x87 control word and MXCSR, read and
// set directly, so that a host, a test or the validator can give a plug-in any state a host
// thread may have and see what the call left. Portable to every x86 build, 32- and 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

struct FloatingPointControl {
  std::uint16_t x87 = 0;
  std::uint32_t mxcsr = 0;
  bool operator==(const FloatingPointControl&) const = default;
};

// The rounding modes in the order of their two-bit code, the same in the x87 control word
// (bits 10-11) and in MXCSR (bits 13-14).
inline constexpr const char* roundingModeNames[] = {"nearest", "down", "up", "zero"};
inline constexpr std::uint16_t x87RoundingShift = 10;
inline constexpr std::uint16_t x87RoundingBits = 0x0C00;
inline constexpr std::uint16_t x87PrecisionShift = 8;
inline constexpr std::uint16_t x87PrecisionBits = 0x0300;  // 00: 24-bit, 10: 53-bit, 11: 64-bit
inline constexpr std::uint32_t mxcsrRoundingShift = 13;
inline constexpr std::uint32_t mxcsrRoundingBits = 0x6000;
inline constexpr std::uint32_t flushToZero = 0x8000;
inline constexpr std::uint32_t denormalsAreZero = 0x0040;
// The exception masks: bits 0-5 of the x87 control word, 7-12 of MXCSR.
inline constexpr std::uint32_t mxcsrMaskShift = 7;
// Only MXCSR's upper bits are settings; its low six bits are exception flags that any inexact
// operation raises and that stay set.
inline constexpr std::uint32_t mxcsrSettingBits = 0xFFC0;

inline FloatingPointControl floatingPointControl() {
  FloatingPointControl control;
  asm volatile("fnstcw %0" : "=m"(control.x87));
  asm volatile("stmxcsr %0" : "=m"(control.mxcsr));
  return control;
}

// A compiler barrier as well: no access to memory moves across the change of settings.
inline void setFloatingPointControl(const FloatingPointControl& control) {
  asm volatile("fldcw %0" : : "m"(control.x87) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(control.mxcsr) : "memory");
}

// Whether two states have the same settings, whatever exception flags either has raised.
inline bool sameSettings(const FloatingPointControl& a, const FloatingPointControl& b) {
  return a.x87 == b.x87 && (a.mxcsr & mxcsrSettingBits) == (b.mxcsr & mxcsrSettingBits);
}

// In words, what differs between the settings of two states, each word beside its hex value:
// "x87 control word 0x037F -> 0x027F (precision 64-bit -> 53-bit)"; empty when they are the
// same. For a person reading why a state was not left as found.
inline std::string describeSettingsChange(const FloatingPointControl& before,
                                          const FloatingPointControl& after) {
  static constexpr const char* precisions[] = {"24-bit", "reserved", "53-bit", "64-bit"};
  // In the order of their mask bits.
  static constexpr const char* exceptions[] = {"invalid operation", "denormal operand",
                                               "division by zero",  "overflow",
                                               "underflow",         "inexact result"};
  const auto masks = [](std::uint32_t bits) {
    std::string unmasked;
    for (unsigned i = 0; i < 6; ++i) {
      if ((bits >> i & 1) == 0)
        unmasked += (unmasked.empty() ? "" : ", ") + std::string(exceptions[i]);
    }
    return unmasked.empty() ? std::string("all masked") : unmasked + " unmasked";
  };
  const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
  struct Part {
    const char* name;
    std::string before, after;
  };
  const auto describe = [](const char* word, std::uint32_t a, std::uint32_t b,
                           std::initializer_list<Part> parts) {
    if (a == b) return std::string();
    const auto hex = [](std::uint32_t value) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
      return std::string(text);
    };
    std::string words;
    for (const Part& part : parts) {
      if (part.before != part.after)
        words += (words.empty() ? "" : ", ") + std::string(part.name) + " " + part.before + " -> " +
                 part.after;
    }
    return std::string(word) + " " + hex(a) + " -> " + hex(b) + " (" +
           (words.empty() ? "bits of no setting named here" : words) + ")";
  };
  const std::uint16_t x0 = before.x87, x1 = after.x87;
  std::string out =
      describe("x87 control word", x0, x1,
               {{"rounding", roundingModeNames[(x0 & x87RoundingBits) >> x87RoundingShift],
                 roundingModeNames[(x1 & x87RoundingBits) >> x87RoundingShift]},
                {"precision", precisions[(x0 & x87PrecisionBits) >> x87PrecisionShift],
                 precisions[(x1 & x87PrecisionBits) >> x87PrecisionShift]},
                {"exceptions", masks(x0), masks(x1)}});
  const std::uint32_t m0 = before.mxcsr & mxcsrSettingBits, m1 = after.mxcsr & mxcsrSettingBits;
  const std::string sse =
      describe("MXCSR", m0, m1,
               {{"rounding", roundingModeNames[(m0 & mxcsrRoundingBits) >> mxcsrRoundingShift],
                 roundingModeNames[(m1 & mxcsrRoundingBits) >> mxcsrRoundingShift]},
                {"flush-to-zero", onOff(m0 & flushToZero), onOff(m1 & flushToZero)},
                {"denormals-are-zero", onOff(m0 & denormalsAreZero), onOff(m1 & denormalsAreZero)},
                {"exceptions", masks(m0 >> mxcsrMaskShift), masks(m1 >> mxcsrMaskShift)}});
  return out + (out.empty() || sse.empty() ? "" : "; ") + sse;
}
