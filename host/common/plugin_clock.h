// The clock a plug-in reads during one call, as the host presents it.
//
// While the object lives, the module's imports of the clock functions the host knows (the C
// library's time, _time32 and _time64, the system's GetSystemTimeAsFileTime) lead to the host:
// each read is noted, and answered either by the real clock or by a second the host chose, so
// that a path seeded by the clock can be made again exactly. Whatever the plug-in imports, it is
// put back when the object goes. One object at a time in a process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ImportRedirect;

class PluginClock {
 public:
  // `second`: the whole seconds since 1970-01-01 00:00:00 UTC to show, from earliestClockSecond
  // to latestClockSecond (host/common/clock_second.h; others throw std::out_of_range); none: the
  // real time.
  PluginClock(HMODULE module, std::optional<std::int64_t> second);
  ~PluginClock();
  PluginClock(const PluginClock&) = delete;
  PluginClock& operator=(const PluginClock&) = delete;

  // False when the module imports none of the clock functions: it cannot be shown a second.
  bool watching() const { return !redirects_.empty(); }
  // Each reading, in whole seconds, in the order the plug-in made them; a 32-bit clock that
  // failed reads -1.
  const std::vector<std::int64_t>& secondsRead() const { return secondsRead_; }

 private:
  friend struct ClockFunctions;
  std::optional<std::int64_t> second_;
  std::vector<std::unique_ptr<ImportRedirect>> redirects_;
  std::vector<std::int64_t> secondsRead_;
  const void* realTime64_ = nullptr;
  const void* realFileTime_ = nullptr;
};
