/*
 * Measures the process figures a leak would raise. measureProcess asks the system for handles,
 * USER objects and private bytes; when a counter reads zero, it counts by its own means instead.
 * GDI objects have no fallback: a zero marks them unsupported. Threads are always counted from a
 * Toolhelp snapshot. Each figure's source is set to a string literal naming how it was taken.
 */
#include "process_metrics.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

namespace {

// Handle values are multiples of 4; a value is open when the system reports its flags. A new
// handle takes the lowest free value, so the probe ends after a long stretch of closed values
// instead of asking the system about every one (each question goes to Wine's server).
std::uint64_t probeHandles() {
  constexpr std::uintptr_t closedStretch = 4 * 1024;
  std::uint64_t open = 0;
  std::uintptr_t lastOpen = 0;
  // The probe never passes 2^17 and stops more than 4096 past the last open value, that is after
  // 1024 closed values. If 400 was the last open value, the probe ends after 4496.
  for (std::uintptr_t value = 4; value < (1U << 17) && value - lastOpen <= closedStretch;
       value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++open;
      lastOpen = value;
    }
  }
  return open;
}

BOOL CALLBACK countChild(HWND, LPARAM counter) {
  ++*reinterpret_cast<std::uint64_t*>(counter);
  return TRUE;
}

BOOL CALLBACK countOwnWindow(HWND window, LPARAM counter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) {
    ++*reinterpret_cast<std::uint64_t*>(counter);
    // Children are counted only under top-level windows that belong to this process.
    EnumChildWindows(window, countChild, counter);
  }
  return TRUE;
}

std::uint64_t threadsOfProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // A failed snapshot reports 0 threads.
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::uint64_t threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // The snapshot holds threads of every process, so only those owned by this one are counted.
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}

std::uint64_t committedPrivateBytes() {
  std::uint64_t total = 0;
  MEMORY_BASIC_INFORMATION info{};
  // Walks the address space from 0 until VirtualQuery fails. The check below stops the walk if the
  // next address would wrap past the top.
  for (auto* at = static_cast<std::uint8_t*>(nullptr);
       VirtualQuery(at, &info, sizeof info) == sizeof info; at += info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (reinterpret_cast<std::uintptr_t>(at) + info.RegionSize <
        reinterpret_cast<std::uintptr_t>(at))
      break;
  }
  return total;
}

}  // namespace

ProcessMetrics measureProcess() {
  ProcessMetrics m;
  const HANDLE self = GetCurrentProcess();
  DWORD handles = 0;
  // A zero count is taken as a counter the system does not keep, and the probe runs instead.
  if (GetProcessHandleCount(self, &handles) && handles != 0) {
    m.handles = handles;
    m.handleSource = "GetProcessHandleCount";
  } else {
    m.handles = probeHandles();
    m.handleSource = "open handle values (GetProcessHandleCount reads 0 here)";
  }
  const DWORD user = GetGuiResources(self, GR_USEROBJECTS);
  if (user != 0) {
    m.userObjects = user;
    m.userSource = "GetGuiResources USER";
  } else {
    EnumWindows(countOwnWindow, reinterpret_cast<LPARAM>(&m.userObjects));
    m.userSource = "windows of the process (GetGuiResources reads 0 here)";
  }
  const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
  // A zero GDI count marks GDI as unsupported and is reported as 0.
  m.gdiSupported = gdi != 0;
  m.gdiObjects = gdi;
  m.gdiSource =
      m.gdiSupported ? "GetGuiResources GDI" : "unsupported here (GetGuiResources reads 0)";
  m.threads = threadsOfProcess();
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof memory) &&
      memory.PrivateUsage != 0) {
    m.privateBytes = memory.PrivateUsage;
    m.privateSource = "PrivateUsage";
  } else {
    m.privateBytes = committedPrivateBytes();
    m.privateSource = "committed private memory by VirtualQuery (PrivateUsage reads 0 here)";
  }
  return m;
}
