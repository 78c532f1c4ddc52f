/*
 * Points a module's imports of the clock functions at the replacements in ClockFunctions while a
 * PluginClock lives. The constructor makes itself the one active clock and installs each redirect
 * that takes hold, keeping the real addresses of _time64 and GetSystemTimeAsFileTime. The
 * replacements have no context of their own, so they reach that clock through a file-wide pointer.
 * They answer with the chosen second or the real time, and append each answer to secondsRead_. The
 * destructor puts the imports back before it clears the pointer.
 */
#include "host/common/plugin_clock.h"

#include <stdexcept>

#include "host/common/clock_second.h"
#include "host/common/import_redirect.h"

namespace {

PluginClock* activeClock = nullptr;

// For a positive divisor this rounds toward negative infinity, where / truncates toward zero: -7
// by 2 gives quotient -3 and remainder -1, so -4.
std::int64_t flooredDivision(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The redirects keep addresses as data, const; a function is no object and has no qualifier to
// keep, and a cast that casts one away is an error to clang.
template <typename Function>
Function callable(const void* address) {
  return reinterpret_cast<Function>(const_cast<void*>(address));
}

}  // namespace

struct ClockFunctions {
  using Time64 = std::int64_t(__cdecl*)(std::int64_t*);
  using FileTime = void(WINAPI*)(FILETIME*);

  // Uses the chosen second first, then the real _time64 if it was redirected, and otherwise the
  // system file time in whole seconds.
  static std::int64_t now() {
    PluginClock& clock = *activeClock;
    if (clock.second_) return *clock.second_;
    if (clock.realTime64_ != nullptr) return callable<Time64>(clock.realTime64_)(nullptr);
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Floored, so an instant just before 1970 reads the second before it, not second zero.
    return flooredDivision(ticks - fileTimeAt1970, fileTimeTicksPerSecond);
  }

  static std::int64_t __cdecl time64(std::int64_t* out) {
    const std::int64_t second = now();
    activeClock->secondsRead_.push_back(second);
    if (out != nullptr) *out = second;
    return second;
  }

  // A 32-bit clock fails past January 2038, as the real one does.
  static std::int32_t __cdecl time32(std::int32_t* out) {
    const std::int64_t second = now();
    const std::int32_t result =
        second >= INT32_MIN && second <= INT32_MAX ? static_cast<std::int32_t>(second) : -1;
    activeClock->secondsRead_.push_back(result);
    if (out != nullptr) *out = result;
    return result;
  }

  static void WINAPI fileTime(FILETIME* out) {
    PluginClock& clock = *activeClock;
    if (!clock.second_) {
      callable<FileTime>(clock.realFileTime_)(out);
      const std::int64_t ticks =
          (static_cast<std::int64_t>(out->dwHighDateTime) << 32) | out->dwLowDateTime;
      clock.secondsRead_.push_back(flooredDivision(ticks - fileTimeAt1970, fileTimeTicksPerSecond));
      return;
    }
    clock.secondsRead_.push_back(*clock.second_);
    const auto ticks = static_cast<std::uint64_t>(fileTimeOf(*clock.second_));
    out->dwLowDateTime = static_cast<DWORD>(ticks);
    out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  }
};

PluginClock::PluginClock(HMODULE module, std::optional<std::int64_t> second) : second_(second) {
  if (activeClock != nullptr) throw std::logic_error("one plug-in clock at a time");
  // Both checks come before activeClock is set, so a throw leaves no clock active.
  if (second && (*second < earliestClockSecond || *second > latestClockSecond)) {
    throw std::out_of_range("a second no file time can carry");
  }
  activeClock = this;
  // Keeps a redirect only when it took hold, and returns the address the import led to before, or
  // null.
  const auto redirect = [&](const char* library, const char* function, const void* replacement) {
    auto found = std::make_unique<ImportRedirect>(module, library, function, replacement);
    if (!found->active()) return static_cast<const void*>(nullptr);
    const void* original = found->original();
    redirects_.push_back(std::move(found));
    return original;
  };
  realTime64_ =
      redirect("msvcrt.dll", "_time64", reinterpret_cast<const void*>(&ClockFunctions::time64));
  redirect("msvcrt.dll", "time", reinterpret_cast<const void*>(&ClockFunctions::time32));
  redirect("msvcrt.dll", "_time32", reinterpret_cast<const void*>(&ClockFunctions::time32));
  realFileTime_ = redirect("kernel32.dll", "GetSystemTimeAsFileTime",
                           reinterpret_cast<const void*>(&ClockFunctions::fileTime));
}

PluginClock::~PluginClock() {
  // Imports go back first: if activeClock were cleared first, a call reaching a replacement in
  // between would dereference a null clock.
  redirects_.clear();
  activeClock = nullptr;
}
