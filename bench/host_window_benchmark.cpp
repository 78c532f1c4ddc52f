// The reference host's window under Wine with paths of 10^4 to 10^6 vertices: how long the host
// holds up the plug-in's call, how long it takes after the call until the path is on the screen,
// how long the window takes to show a zoom by the wheel, which draws everything again, and how
// long to show the cursor moved.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/common/file_name.h"
#include "host/common/message_pump.h"
#include "host/common/file_paths.h"
#include "host/common/wine_windows.h"
#include "host/reference/host_window.h"
#include "paired_ratio.h"
#include "wine_timing.h"

namespace {

constexpr int repetitions = 5;

template <typename Function>
Function exported(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main() {
  setWindowsManagedUnderWine(false);  // no window manager waits on the virtual display
  const std::wstring pluginFile = folderOf(moduleFile()) + L"walk_plugin.dll";
  std::printf(
      "Reference host window, 900 x 700, a path of the library's generator added by a plug-in "
      "without a dialog\n");
  std::printf(
      "(milliseconds, median of %d): the plug-in's own time; the host's notifyModelChanged\n"
      "inside the call; from the call's return to the path on the screen; a zoom by one\n"
      "wheel notch, which draws everything again, in wall time and in this thread's run\n"
      "time (10 ms steps); the cursor moved.\n\n",
      repetitions);
  std::printf("%10s %10s %14s %12s %13s %18s %14s\n", "vertices", "plug-in", "host in call",
              "after call", "wheel zoom", "(its thread time)", "cursor moved");
  for (std::int32_t vertices : {10000, 100000, 1000000}) {
    LoadProblem problem;
    auto plugin = PluginLibrary::load(pluginFile, problem);
    if (!plugin) {
      std::fprintf(stderr, "error: %ls\n", problem.sentence.c_str());
      return 1;
    }
    HMODULE module = plugin->module();
    const auto setWalkVertices = exported<void (*)(std::int32_t)>(module, "setWalkVertices");
    const auto lastCall = exported<std::int64_t (*)()>(module, "lastCallNanoseconds");
    const auto lastNotify = exported<std::int64_t (*)()>(module, "lastNotifyNanoseconds");
    HostDocument document(std::move(plugin), L"");
    HostModel& model = document.model();
    HostWindow window(document);
    if (setWalkVertices == nullptr || lastCall == nullptr || lastNotify == nullptr ||
        !window.create(900, 700, SW_SHOWNOACTIVATE)) {
      std::fprintf(stderr, "error: the walk plug-in or the window is missing\n");
      return 1;
    }
    pumpMessages();
    setWalkVertices(vertices);

    // Each call adds the same walk again after the last one was undone.
    std::vector<double> own, inCall, afterCall, full, fullThread, cursor;
    for (int i = 0; i < repetitions; ++i) {
      if (i > 0) document.undo();
      pumpMessages();
      const BenchClock::time_point start = BenchClock::now();
      document.makeRandomPath(window.handle());  // paints the window before it returns
      const double total = millisecondsBetween(start, BenchClock::now());
      if (model.vertexCount != vertices) {
        std::fprintf(stderr, "error: the plug-in added %d vertices, not %d\n", model.vertexCount,
                     vertices);
        return 1;
      }
      own.push_back(static_cast<double>(lastCall() - lastNotify()) * 1e-6);
      inCall.push_back(static_cast<double>(lastNotify()) * 1e-6);
      afterCall.push_back(total - static_cast<double>(lastCall()) * 1e-6);
    }
    for (int i = 0; i < repetitions; ++i) {
      // One notch of the wheel over the front view: new views, everything is drawn again.
      const PixelRect& front = window.views()[1].frame;
      POINT pointer{front.left + front.width / 3, front.top + front.height / 3};
      ClientToScreen(window.handle(), &pointer);
      BenchClock::time_point start = BenchClock::now();
      const double threadStart = threadSeconds();
      SendMessageW(window.handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                   MAKELPARAM(pointer.x, pointer.y));
      UpdateWindow(window.handle());
      full.push_back(millisecondsBetween(start, BenchClock::now()));
      fullThread.push_back((threadSeconds() - threadStart) * 1e3);
      window.fitViews();
      UpdateWindow(window.handle());

      start = BenchClock::now();
      document.setCursor({i * 10, 0, 0});
      UpdateWindow(window.handle());
      cursor.push_back(millisecondsBetween(start, BenchClock::now()));
    }
    std::printf("%10d %10.1f %14.2f %12.1f %13.1f %18.1f %14.2f\n", vertices, medianOf(own),
                medianOf(inCall), medianOf(afterCall), medianOf(full), medianOf(fullThread),
                medianOf(cursor));
    std::fflush(stdout);
  }
  return 0;
}
