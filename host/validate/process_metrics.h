// What a leak would show in the process: handles, window (USER) and GDI objects, threads,
// private bytes.
// Each figure comes from the system's own counter; where the system does not keep the counter
// (it reads 0 for a live process), a count of our own stands in and says so.
#pragma once

#include <cstdint>
#include <string>

struct ProcessMetrics {
  std::uint64_t handles = 0;
  std::uint64_t userObjects = 0;
  std::uint64_t gdiObjects = 0;
  std::uint64_t threads = 0;
  std::uint64_t privateBytes = 0;
  // How each was counted; literals, so that a measurement keeps nothing of the heap.
  const char* handleSource = "";
  const char* userSource = "";
  const char* gdiSource = "";
  const char* privateSource = "";
  bool gdiSupported = false;
};

ProcessMetrics measureProcess();
