// The floating-point settings of the calling thread: the x87 control word and MXCSR, read and
// set directly, so that a host, a test or the validator can give a plug-in any state a host
// thread may have and see what the call left. Portable to every x86 build, 32- and 64-bit.
#pragma once

#include <cstdint>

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
inline constexpr std::uint16_t x87PrecisionBits = 0x0300;  // 00: 24-bit, 10: 53-bit, 11: 64-bit
inline constexpr std::uint32_t mxcsrRoundingShift = 13;
inline constexpr std::uint32_t mxcsrRoundingBits = 0x6000;
inline constexpr std::uint32_t flushToZero = 0x8000;
inline constexpr std::uint32_t denormalsAreZero = 0x0040;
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
