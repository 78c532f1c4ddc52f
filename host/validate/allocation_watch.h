// What a plug-in allocates and frees, block by block, so that a single block left behind per
// call, per cancel or per load is seen exactly, whatever the system's own allocations do.
//
// While a watch lives, the allocation functions of the C run-time (msvcrt.dll, and ucrtbase.dll
// where there is one) and of the heap (kernel32.dll: Heap*, Local*, Global*) are redirected at
// their exports, so that a plug-in loaded meanwhile is watched from its first instruction, its
// attach included. A call counts as the plug-in's when it comes from the plug-in's own module;
// a free from anywhere ends a block. Allocations that a system function makes on the plug-in's
// behalf (inside the function, not through the exports) are not seen, and neither are blocks
// freed that way: only the plug-in's own calls are counted, and those exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the plug-in was doing when it allocated a block.
enum class AllocationPhase : std::uint8_t {
  load,           // LoadLibrary: the library's attach
  confirmedCall,  // a call answered with Enter
  cancelledCall,  // a call answered with Escape
  unload,         // FreeLibrary: the library's detach
  other,          // none of these (a thread of the plug-in's own, say)
};

struct PluginBlock {
  std::uintptr_t address = 0;  // the block, or the heap HeapCreate made
  std::size_t size = 0;
  const char* function = "";  // what allocated it: "malloc", "HeapAlloc", "HeapCreate", ...
  std::uintptr_t heap = 0;    // the heap a HeapAlloc block lies in; 0 for the others
  AllocationPhase phase = AllocationPhase::other;
  std::uint64_t serial = 0;  // counts the plug-in's allocations, from 1
};

class AllocationWatch {
 public:
  // Watches the module whose file is named `moduleName` (its last part, "plugin.dll"), loaded
  // from now on. One watch at a time in a process.
  explicit AllocationWatch(std::string moduleName);
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The functions watched, "msvcrt.dll: malloc, ...; kernel32.dll: ...", for the report.
  std::string watched() const;
  // The phase the plug-in's allocations are put down to from now on.
  void setPhase(AllocationPhase phase);
  // A module was unloaded: another may take its addresses.
  void modulesChanged();
  // The plug-in's blocks not freed yet, in the order they were allocated.
  std::vector<PluginBlock> liveBlocks() const;
  // How many allocations the plug-in made so far.
  std::uint64_t allocations() const;
};
