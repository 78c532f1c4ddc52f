/*
 * Records the blocks that one named plug-in module allocates and has not yet freed. It redirects
 * the C run-time exports of msvcrt.dll and ucrtbase.dll and the Win32 heap exports of kernel32.dll
 * to replacements that call the real function and then report to allocated, moved, freed or
 * heapDestroyed. Each report is attributed by its return address: fromPlugin maps that address to
 * a module and caches the module's range. Only the plug-in's allocations enter the live map,
 * tagged with the current phase and a rising serial, while frees remove blocks whoever calls them.
 * One AllocationWatch may exist at a time; it resets the shared state and installs the redirects
 * on construction and stops recording on destruction.
 */
#include "allocation_watch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/common/file_name.h"
#include "host/common/import_redirect.h"
#include "host/common/pe_image.h"
#include "host/common/text.h"

namespace {

// A loaded image's address range, from begin for size bytes, and whether its file is the watched
// plug-in.
struct ModuleRange {
  std::uintptr_t begin;
  std::uintptr_t size;
  bool plugin;
};

// The watch's state lives as long as the process: a library loaded while a watch lived keeps
// calling the redirected functions after it ended, from any thread, and they must still work.
struct WatchState {
  // The critical section is set up once, when the process's static state is constructed, and is
  // never deleted, since late calls may still need it.
  WatchState() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  bool recording = false;
  std::wstring moduleName;
  AllocationPhase phase = AllocationPhase::other;
  std::uint64_t serial = 0;
  // Keyed by block address. HeapCreate also enters the heap handle itself here, so a heap the
  // plug-in never destroys shows as live.
  std::map<std::uintptr_t, PluginBlock> live;
  std::vector<ModuleRange> modules;
};
WatchState state;

class Locked {
 public:
  Locked() { EnterCriticalSection(&state.lock); }
  ~Locked() { LeaveCriticalSection(&state.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Whether the code at `caller` is the plug-in's. The loader's functions are called without the
// lock held: the thread that holds the loader's lock (a plug-in in its attach) may be waiting for
// ours.
bool fromPlugin(const void* caller) {
  const auto address = reinterpret_cast<std::uintptr_t>(caller);
  {
    Locked locked;
    // With no watch recording, nothing is attributed, so the redirected functions record nothing
    // after the watch ends.
    if (!state.recording) return false;
    for (const ModuleRange& m : state.modules) {
      // The unsigned subtraction tests begin <= address < begin + size in one comparison: with
      // begin 0x1000, an address of 0x800 wraps to a huge value and misses.
      if (address - m.begin < m.size) return m.plugin;
    }
  }
  // The containing module is looked up without adding a reference. An address in no module, such
  // as generated code, counts as not the plug-in's.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(caller), &module)) {
    return false;
  }
  wchar_t path[4 * MAX_PATH] = {};
  // Only the file name is compared with the watched name, and without regard to case.
  const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  const std::wstring name = fileNameOf(std::wstring(path, length));
  const std::uintptr_t size = PeImage::fromLoadedModule(module).optionalHeader().SizeOfImage;
  Locked locked;
  const bool plugin = lstrcmpiW(name.c_str(), state.moduleName.c_str()) == 0;
  // Two threads that miss at once can both append the same module; the search stops at the first
  // match, and both entries give the same answer.
  state.modules.push_back({reinterpret_cast<std::uintptr_t>(module), size, plugin});
  return plugin;
}

void allocated(const void* caller, const void* block, std::size_t size, const char* function,
               std::uintptr_t heap = 0) {
  // Failed allocations, which return null, are not recorded, and the caller is checked before
  // taking the lock because fromPlugin takes the lock itself and may call the loader.
  if (block == nullptr || !fromPlugin(caller)) return;
  Locked locked;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  // A previous entry at the same address is replaced. The serial advances only for recorded
  // plug-in allocations, so allocations() counts just those.
  state.live[address] = {address, size, function, heap, state.phase, ++state.serial};
}

void freed(const void* block) {
  if (block == nullptr) return;
  Locked locked;
  // Frees are removed whoever calls them, so a plug-in's block that the host frees also leaves the
  // map.
  state.live.erase(reinterpret_cast<std::uintptr_t>(block));
}

// A reallocation that gave `now` for `old`: the block keeps the phase it was made in.
void moved(const void* caller, const void* old, const void* now, std::size_t size,
           const char* function, std::uintptr_t heap = 0) {
  // The caller is checked before the lock for the same reason as in allocated.
  const bool plugins = fromPlugin(caller);
  Locked locked;
  const auto found = state.live.find(reinterpret_cast<std::uintptr_t>(old));
  if (found == state.live.end()) {
    // An untracked block reallocated by the plug-in is recorded as a new allocation with a new
    // serial; a host reallocation of an untracked block is ignored.
    if (!plugins) return;
    const auto address = reinterpret_cast<std::uintptr_t>(now);
    state.live[address] = {address, size, function, heap, state.phase, ++state.serial};
    return;
  }
  // The block keeps its function, heap, phase and serial, and only its address and size change.
  // Erasing before inserting covers both a moved block and one resized in place, where now equals
  // old.
  PluginBlock block = found->second;
  state.live.erase(found);
  block.address = reinterpret_cast<std::uintptr_t>(now);
  block.size = size;
  state.live[block.address] = block;
}

void heapDestroyed(HANDLE heap) {
  Locked locked;
  const auto handle = reinterpret_cast<std::uintptr_t>(heap);
  // The heap's own entry goes, and so does every block whose recorded heap is this one.
  state.live.erase(handle);
  for (auto i = state.live.begin(); i != state.live.end();) {
    i = i->second.heap == handle ? state.live.erase(i) : std::next(i);
  }
}

// A macro rather than a function, so that each replacement reads the return address of its own
// frame, the address in the code that called the redirected export.
#define CALLER __builtin_return_address(0)

// The C run-time's functions, once for each library that exports them.
template <int Library>
struct CrtHooks {
  using Allocate = void*(__cdecl*)(std::size_t);
  using AllocateZeroed = void*(__cdecl*)(std::size_t, std::size_t);
  using Reallocate = void*(__cdecl*)(void*, std::size_t);
  using Free = void(__cdecl*)(void*);
  using Duplicate = char*(__cdecl*)(const char*);
  using DuplicateWide = wchar_t*(__cdecl*)(const wchar_t*);

  // One set of real pointers per Library value, so msvcrt.dll's and ucrtbase.dll's originals are
  // kept apart.
  static inline Allocate realMalloc, realNew, realNewArray;
  static inline AllocateZeroed realCalloc;
  static inline Reallocate realRealloc;
  static inline Free realFree, realDelete, realDeleteArray;
  static inline Duplicate realStrdup;
  static inline DuplicateWide realWcsdup;

  static void* __cdecl malloc(std::size_t size) {
    void* block = realMalloc(size);
    allocated(CALLER, block, size, "malloc");
    return block;
  }
  static void* __cdecl calloc(std::size_t count, std::size_t size) {
    void* block = realCalloc(count, size);
    allocated(CALLER, block, count * size, "calloc");
    return block;
  }
  static void* __cdecl realloc(void* old, std::size_t size) {
    void* now = realRealloc(old, size);
    // realloc of null allocates. A non-null result is a move. A null result of a 0-byte request
    // frees the old block. Any other null result is a failure, and the old block stays recorded.
    if (old == nullptr) {
      allocated(CALLER, now, size, "realloc");
    } else if (now != nullptr) {
      moved(CALLER, old, now, size, "realloc");
    } else if (size == 0) {
      freed(old);  // the C run-time's realloc to 0 bytes frees
    }
    return now;
  }
  static void __cdecl free(void* block) {
    freed(block);
    realFree(block);
  }
  static char* __cdecl strdup(const char* text) {
    char* copy = realStrdup(text);
    // The recorded size is the copy's length plus its terminating null.
    allocated(CALLER, copy, copy != nullptr ? std::strlen(copy) + 1 : 0, "_strdup");
    return copy;
  }
  static wchar_t* __cdecl wcsdup(const wchar_t* text) {
    wchar_t* copy = realWcsdup(text);
    // Two bytes per wchar_t, terminator included.
    allocated(CALLER, copy, copy != nullptr ? 2 * (std::wcslen(copy) + 1) : 0, "_wcsdup");
    return copy;
  }
  static void* __cdecl newObject(std::size_t size) {
    void* block = realNew(size);
    allocated(CALLER, block, size, "operator new");
    return block;
  }
  static void* __cdecl newArray(std::size_t size) {
    void* block = realNewArray(size);
    allocated(CALLER, block, size, "operator new[]");
    return block;
  }
  static void __cdecl deleteObject(void* block) {
    freed(block);
    realDelete(block);
  }
  static void __cdecl deleteArray(void* block) {
    freed(block);
    realDeleteArray(block);
  }
};

struct HeapHooks {
  static inline decltype(&HeapAlloc) realHeapAlloc;
  static inline decltype(&HeapReAlloc) realHeapReAlloc;
  static inline decltype(&HeapFree) realHeapFree;
  static inline decltype(&HeapCreate) realHeapCreate;
  static inline decltype(&HeapDestroy) realHeapDestroy;
  static inline decltype(&LocalAlloc) realLocalAlloc;
  static inline decltype(&LocalReAlloc) realLocalReAlloc;
  static inline decltype(&LocalFree) realLocalFree;
  static inline decltype(&GlobalAlloc) realGlobalAlloc;
  static inline decltype(&GlobalReAlloc) realGlobalReAlloc;
  static inline decltype(&GlobalFree) realGlobalFree;

  static LPVOID WINAPI heapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    LPVOID block = realHeapAlloc(heap, flags, size);
    allocated(CALLER, block, size, "HeapAlloc", reinterpret_cast<std::uintptr_t>(heap));
    return block;
  }
  static LPVOID WINAPI heapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T size) {
    LPVOID now = realHeapReAlloc(heap, flags, old, size);
    // A failed reallocation returns null and leaves the old block recorded as it was.
    if (now != nullptr)
      moved(CALLER, old, now, size, "HeapReAlloc", reinterpret_cast<std::uintptr_t>(heap));
    return now;
  }
  static BOOL WINAPI heapFree(HANDLE heap, DWORD flags, LPVOID block) {
    // The block is forgotten before the real free: afterwards another thread could get the same
    // address back and have its fresh record erased here.
    freed(block);
    return realHeapFree(heap, flags, block);
  }
  static HANDLE WINAPI heapCreate(DWORD flags, SIZE_T initial, SIZE_T most) {
    HANDLE heap = realHeapCreate(flags, initial, most);
    // The heap handle is recorded as a block of the initial size, with no heap of its own.
    allocated(CALLER, heap, initial, "HeapCreate");
    return heap;
  }
  static BOOL WINAPI heapDestroy(HANDLE heap) {
    // The heap's records are dropped before it is destroyed, for the same reason as in heapFree.
    heapDestroyed(heap);
    return realHeapDestroy(heap);
  }
  static HLOCAL WINAPI localAlloc(UINT flags, SIZE_T size) {
    HLOCAL block = realLocalAlloc(flags, size);
    allocated(CALLER, block, size, "LocalAlloc");
    return block;
  }
  static HLOCAL WINAPI localReAlloc(HLOCAL old, SIZE_T size, UINT flags) {
    HLOCAL now = realLocalReAlloc(old, size, flags);
    if (now != nullptr) moved(CALLER, old, now, size, "LocalReAlloc");
    return now;
  }
  static HLOCAL WINAPI localFree(HLOCAL block) {
    freed(block);
    return realLocalFree(block);
  }
  static HGLOBAL WINAPI globalAlloc(UINT flags, SIZE_T size) {
    HGLOBAL block = realGlobalAlloc(flags, size);
    allocated(CALLER, block, size, "GlobalAlloc");
    return block;
  }
  static HGLOBAL WINAPI globalReAlloc(HGLOBAL old, SIZE_T size, UINT flags) {
    HGLOBAL now = realGlobalReAlloc(old, size, flags);
    if (now != nullptr) moved(CALLER, old, now, size, "GlobalReAlloc");
    return now;
  }
  static HGLOBAL WINAPI globalFree(HGLOBAL block) {
    freed(block);
    return realGlobalFree(block);
  }
};

#undef CALLER

// One function to redirect: where its original goes, and what takes its place.
struct Hook {
  const char* function;
  // Points at one of the real-pointer variables, whatever its function type; the constructor
  // copies the real address into it with memcpy.
  void* original;  // a function pointer's storage
  const void* replacement;
};

template <typename Function>
Hook hook(const char* function, Function& original, Function replacement) {
  // Both arguments deduce Function, so a replacement whose type differs from its real pointer's
  // does not compile.
  return {function, &original, reinterpret_cast<const void*>(replacement)};
}

template <int Library>
std::vector<Hook> crtHooks() {
  using H = CrtHooks<Library>;
  return {
      hook("malloc", H::realMalloc, &H::malloc),
      hook("calloc", H::realCalloc, &H::calloc),
      hook("realloc", H::realRealloc, &H::realloc),
      hook("free", H::realFree, &H::free),
      hook("_strdup", H::realStrdup, &H::strdup),
      hook("_wcsdup", H::realWcsdup, &H::wcsdup),
      hook("??2@YAPAXI@Z", H::realNew, &H::newObject),
      hook("??_U@YAPAXI@Z", H::realNewArray, &H::newArray),
      hook("??3@YAXPAX@Z", H::realDelete, &H::deleteObject),
      hook("??_V@YAXPAX@Z", H::realDeleteArray, &H::deleteArray),
  };
}

std::vector<Hook> heapHooks() {
  using H = HeapHooks;
  return {
      hook("HeapAlloc", H::realHeapAlloc, &H::heapAlloc),
      hook("HeapReAlloc", H::realHeapReAlloc, &H::heapReAlloc),
      hook("HeapFree", H::realHeapFree, &H::heapFree),
      hook("HeapCreate", H::realHeapCreate, &H::heapCreate),
      hook("HeapDestroy", H::realHeapDestroy, &H::heapDestroy),
      hook("LocalAlloc", H::realLocalAlloc, &H::localAlloc),
      hook("LocalReAlloc", H::realLocalReAlloc, &H::localReAlloc),
      hook("LocalFree", H::realLocalFree, &H::localFree),
      hook("GlobalAlloc", H::realGlobalAlloc, &H::globalAlloc),
      hook("GlobalReAlloc", H::realGlobalReAlloc, &H::globalReAlloc),
      hook("GlobalFree", H::realGlobalFree, &H::globalFree),
  };
}

// The installed redirects, kept at namespace scope and emptied by the destructor.
std::vector<std::unique_ptr<ExportRedirect>> redirects;
std::string watchedText;
// Set while a watch exists, to enforce one at a time.
bool watchLives = false;

}  // namespace

AllocationWatch::AllocationWatch(std::string moduleName) {
  // A second watch would reset the state and install its redirects over the first's.
  if (watchLives) throw std::logic_error("one allocation watch at a time");
  watchLives = true;
  // A plug-in built against the universal C run-time reaches it through forwarders that the
  // loader follows to ucrtbase.dll's exports, which must be redirected before it loads.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The mode change keeps a missing ucrtbase.dll from raising an error box; the load's reference
  // is not released here.
  LoadLibraryA("ucrtbase.dll");
  SetErrorMode(previousMode);
  {
    // The state is reset before any redirect is installed, so a replacement called the moment it
    // takes effect already finds recording on and the right module name.
    Locked locked;
    state.moduleName = widen(moduleName);
    state.phase = AllocationPhase::other;
    state.serial = 0;
    state.live.clear();
    state.modules.clear();
    state.recording = true;
  }
  const struct {
    const char* library;
    std::vector<Hook> hooks;
  } libraries[] = {
      {"msvcrt.dll", crtHooks<0>()},
      {"ucrtbase.dll", crtHooks<1>()},
      {"kernel32.dll", heapHooks()},
  };
  for (const auto& library : libraries) {
    // Only libraries already loaded are redirected, which is why ucrtbase.dll is loaded above.
    const HMODULE module = GetModuleHandleA(library.library);
    if (module == nullptr) continue;
    std::string names;
    for (const Hook& h : library.hooks) {
      const FARPROC original = GetProcAddress(module, h.function);
      if (original == nullptr) continue;
      // Before the export leads to the replacement, which passes calls on to this.
      std::memcpy(h.original, &original, sizeof original);
      auto redirect = std::make_unique<ExportRedirect>(library.library, h.function, h.replacement);
      // A redirect that could not be installed is dropped and its function is left out of
      // watched().
      if (!redirect->active()) continue;
      redirects.push_back(std::move(redirect));
      names += (names.empty() ? "" : ", ") + std::string(h.function);
    }
    // Example: "msvcrt.dll: malloc, free; kernel32.dll: HeapAlloc".
    if (!names.empty())
      watchedText +=
          (watchedText.empty() ? "" : "; ") + std::string(library.library) + ": " + names;
  }
}

AllocationWatch::~AllocationWatch() {
  // Calls that still reach a replacement afterwards find recording off and the map empty, so they
  // record nothing.
  redirects.clear();
  watchedText.clear();
  Locked locked;
  state.recording = false;
  state.live.clear();
  state.modules.clear();
  watchLives = false;
}

std::string AllocationWatch::watched() const { return watchedText; }

void AllocationWatch::setPhase(AllocationPhase phase) {
  Locked locked;
  state.phase = phase;
}

void AllocationWatch::modulesChanged() {
  Locked locked;
  // The cached ranges are discarded, so modules loaded or unloaded since are looked up afresh;
  // call this whenever the loaded modules change.
  state.modules.clear();
}

std::vector<PluginBlock> AllocationWatch::liveBlocks() const {
  std::vector<PluginBlock> blocks;
  {
    Locked locked;
    for (const auto& [address, block] : state.live) blocks.push_back(block);
  }
  // The map is ordered by address; sorting by serial gives allocation order, and a moved block
  // keeps its first serial.
  std::sort(blocks.begin(), blocks.end(),
            [](const PluginBlock& a, const PluginBlock& b) { return a.serial < b.serial; });
  return blocks;
}

std::uint64_t AllocationWatch::allocations() const {
  Locked locked;
  // Counts the plug-in allocations recorded since the watch began, freed ones included; moving a
  // recorded block adds nothing.
  return state.serial;
}
