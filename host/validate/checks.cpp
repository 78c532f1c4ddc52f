// The nine checks. Each runs in a child process of its own (see validate_main.cpp) on the
// host thread, with the dialog driven from the driver's thread.
#include <windows.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guarded_host.h"
#include "host/common/dialog_driver.h"
#include "host/common/entry_call.h"
#include "host/common/pe_image.h"
#include "host/common/text.h"
#include "windows_xp.h"
#include "process_metrics.h"
#include "oracle/text_model.h"
#include "validator.h"

namespace {

using Texts = std::array<std::string, 4>;
const Texts defaultTexts = {"10", "0.10", "0.10", "0.10"};

Verdict pass(std::string detail) { return {true, std::move(detail), {}}; }
Verdict fail(std::string detail) { return {false, std::move(detail), {}}; }

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string quoted(const Texts& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "\"" : " \"") + t + "\"";
  return out;
}

// What the user saw of the dialog.
struct DialogSeen {
  HWND owner = nullptr;
  bool focusStartedInVertexField = false;
  Texts initialTexts;
  bool textsRead = false;
  Texts texts;  // as the fields showed them just before the dialog was confirmed
};

using User = std::function<void(DialogUser&, DialogSeen&)>;

// The floating-point settings of a thread: the x87 control word and MXCSR.
struct FloatingPointControl {
  unsigned short x87 = 0;
  unsigned mxcsr = 0;
};

FloatingPointControl floatingPointControl() {
  FloatingPointControl control;
  asm volatile("fnstcw %0" : "=m"(control.x87));
  asm volatile("stmxcsr %0" : "=m"(control.mxcsr));
  return control;
}

// A compiler barrier as well: no access to memory moves across the change of settings.
void setFloatingPointControl(const FloatingPointControl& control) {
  asm volatile("fldcw %0" : : "m"(control.x87) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(control.mxcsr) : "memory");
}

struct CallResult {
  EntryCall entry;
  bool result = false;
  std::uint32_t earliestSeed = 0;
  std::uint32_t latestSeed = 0;
  DialogRun dialog;
  DialogSeen seen;
  FloatingPointControl controlBefore;  // as the entry found the host thread's settings
  FloatingPointControl controlAfter;   // and as it left them
};

// Calls the entry while `user` answers its dialog; without `user` no dialog is expected. With
// `control` the host's thread has those settings for the entry call alone: set just before it
// and its own put back just after, so that no code of the validator runs under them.
CallResult callPlugin(CheckContext& c, HostInterface* record, const User& user,
                      HWND window = nullptr, const FloatingPointControl* control = nullptr) {
  CallResult call;
  const std::function<void(DialogUser&)> play = [&](DialogUser& u) {
    call.seen.owner = u.owner();
    call.seen.focusStartedInVertexField = u.focusedId() == VAGREL_EDIT_VERTEX_TOTAL;
    call.seen.initialTexts = u.parameterTexts();
    if (!call.seen.focusStartedInVertexField) u.giveUp("the focus did not start in field 101");
    user(u, call.seen);
  };
  call.dialog = c.driver->drive(
      [&] {
        call.earliestSeed = static_cast<std::uint32_t>(std::time(nullptr));
        const FloatingPointControl hosts = floatingPointControl();
        if (control != nullptr) setFloatingPointControl(*control);
        call.controlBefore = floatingPointControl();
        call.entry =
            callEntry(c.entry, window != nullptr ? window : c.hostWindow, 0x5A17C0DE, record);
        call.controlAfter = floatingPointControl();
        setFloatingPointControl(hosts);
        call.latestSeed = static_cast<std::uint32_t>(std::time(nullptr));
      },
      user ? play : std::function<void(DialogUser&)>());
  call.result = call.entry.result();
  reportProgress();
  return call;
}

// The four texts typed field by field as the focus moves on by Tab, read back, and the dialog
// confirmed by Enter: on the OK button, or (inField) after Tab past Cancel back into field 101.
User typeAndConfirm(const Texts& texts, bool inField = false) {
  return [texts, inField](DialogUser& u, DialogSeen& seen) {
    Texts typed;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      u.expectFocus(parameterFieldIds[i]);
      typed[i] = u.typeOver(texts[i], true).shown;
    }
    u.expectFocus(IDOK);
    seen.texts = u.parameterTexts();
    seen.textsRead = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (seen.texts[i] != typed[i]) {
        u.giveUp("field " + std::to_string(parameterFieldIds[i]) + " showed \"" + typed[i] +
                 "\" when it was left and \"" + seen.texts[i] + "\" later");
      }
    }
    if (inField) {
      u.press(VK_TAB);
      u.press(VK_TAB);
      u.expectFocus(VAGREL_EDIT_VERTEX_TOTAL);
    }
    u.press(VK_RETURN);
  };
}

// The keys pressed on the focused control one after another, each handled before the next.
User pressKeys(std::vector<UINT> keys) {
  return [keys](DialogUser& u, DialogSeen&) {
    for (UINT key : keys) u.press(key);
  };
}

bool isSubsequence(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (char ch : whole) {
    if (at < part.size() && part[at] == ch) ++at;
  }
  return at == part.size();
}

// Empty when the call left the caller's frame as the convention requires.
std::string conventionProblem(const CallResult& call) {
  if (call.entry.stackMoved != 0) {
    return "the call moved the caller's stack pointer by " + std::to_string(call.entry.stackMoved) +
           " bytes (the caller removes the arguments)";
  }
  if (!call.entry.registersKept) return "the call changed EBX or EDI, which the callee must keep";
  return {};
}

// How many vertices the host will take in this call.
std::int64_t roomFor(const HostSettings& settings) {
  std::int64_t room = std::numeric_limits<std::int64_t>::max();
  if (settings.appendFailsFrom > 0) room = settings.appendFailsFrom - 1;
  if (settings.vertexLimit > 0)
    room = std::min<std::int64_t>(room, settings.vertexLimit - settings.existingVertices);
  return std::max<std::int64_t>(room, 0);
}

// Empty when the confirmed call left the model that the oracle gives for the texts the
// fields showed, for one seed within the clock seconds the call spanned.
std::string verifyConfirmed(const GuardedHost& host, const HostSettings& settings,
                            const CallResult& call, const Texts& typed) {
  if (const std::string problem = conventionProblem(call); !problem.empty()) return problem;
  if (!call.dialog.error.empty()) return "dialog: " + call.dialog.error;
  if (!call.dialog.dialogSeen) return "no dialog was shown";
  const Texts& shown = call.seen.textsRead ? call.seen.texts : typed;
  for (std::size_t i = 0; i < 4; ++i) {
    // A field refuses what does not fit its width, so it shows the typed text or part of it.
    if (!isSubsequence(shown[i], typed[i])) {
      return "field " + std::to_string(parameterFieldIds[i]) + " shows \"" + shown[i] +
             "\" after \"" + typed[i] + "\" was typed";
    }
  }
  const oracle::Parameters parameters =
      oracle::convertTexts(shown[0], shown[1], shown[2], shown[3], settings.referenceLength);
  const std::int64_t room = roomFor(settings);
  if (room == std::numeric_limits<std::int64_t>::max() && parameters.vertexTotal > 1000000) {
    return "validator error: an unbounded host for " + std::to_string(parameters.vertexTotal) +
           " vertices";
  }
  std::string first;
  bool firstIsPositions = false;
  for (std::uint32_t seed = call.earliestSeed;; ++seed) {
    const auto expected = oracle::path(parameters, settings.cursor, seed, room);
    std::string difference = host.verifyPath(expected, !expected.empty());
    if (difference.empty() && call.result != !expected.empty()) {
      difference = std::string("the result is ") + (call.result ? "true" : "false");
    }
    if (difference.empty()) return {};
    // Positions differ for every seed but the plug-in's; any other difference tells more.
    const bool positions = difference.rfind("vertex ", 0) == 0;
    if (first.empty() || (!positions && firstIsPositions)) {
      first = difference + " (seed " + std::to_string(seed) + ")";
      firstIsPositions = positions;
    }
    if (seed == call.latestSeed) break;
  }
  return first + " for " + quoted(shown) + ", reference length " +
         std::to_string(settings.referenceLength);
}

std::string verifyCancelled(const GuardedHost* host, const CallResult& call) {
  if (const std::string problem = conventionProblem(call); !problem.empty()) return problem;
  if (!call.dialog.error.empty()) return "dialog: " + call.dialog.error;
  if (call.result) return "a cancelled dialog gave true";
  return host != nullptr ? host->verifyUntouched() : std::string();
}

// --- 1 --------------------------------------------------------------------------------------

// What an XP SP3 loader reads of the headers and would refuse, or would load but break: a newer
// subsystem or system version, directories it does not know, and thread-local data, for which
// it makes no room in a library loaded after the process started.
std::string xpHeaderProblem(const PeImage& pe) {
  const IMAGE_OPTIONAL_HEADER32& optional = pe.optionalHeader();
  const auto newer = [](unsigned major, unsigned minor) {
    return major > xpMajorVersion || (major == xpMajorVersion && minor > xpMinorVersion);
  };
  const auto version = [](unsigned major, unsigned minor) {
    return std::to_string(major) + "." + std::to_string(minor);
  };
  if (newer(optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)) {
    return "subsystem version " +
           version(optional.MajorSubsystemVersion, optional.MinorSubsystemVersion) +
           " is newer than Windows XP's 5.1";
  }
  if (newer(optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion)) {
    return "operating system version " +
           version(optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion) +
           " is newer than Windows XP's 5.1";
  }
  if (optional.NumberOfRvaAndSizes > IMAGE_NUMBEROF_DIRECTORY_ENTRIES) {
    return std::to_string(optional.NumberOfRvaAndSizes) +
           " data directories, more than the 16 a loader knows";
  }
  if (pe.directory(IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR).VirtualAddress != 0)
    return "a .NET run-time header";
  if (pe.directory(IMAGE_NUMBEROF_DIRECTORY_ENTRIES - 1).VirtualAddress != 0)
    return "the reserved data directory is used";
  const IMAGE_DATA_DIRECTORY tls = pe.directory(IMAGE_DIRECTORY_ENTRY_TLS);
  if (tls.VirtualAddress != 0) {
    const auto directory = pe.read<IMAGE_TLS_DIRECTORY32>(tls.VirtualAddress);
    if (!directory) return "the thread-local storage directory lies outside the file";
    const std::uint64_t data = std::uint64_t{directory->EndAddressOfRawData} -
                               directory->StartAddressOfRawData + directory->SizeOfZeroFill;
    // mingw-w64's run-time marks the start and the end of the section with one byte each.
    if (data > 8)
      return std::to_string(data) +
             " bytes of thread-local data, which XP does not set up for a loaded library";
  }
  return {};
}

Verdict binaryHygiene(CheckContext& c) {
  const PeImage pe = PeImage::fromFile(widen(c.pluginPath));
  switch (pe.problem()) {
    case PeImage::Problem::none: break;
    case PeImage::Problem::notPe32: return fail("not a PE32 image");
    default: return fail("not a PE file");
  }
  if (pe.fileHeader().Machine != IMAGE_FILE_MACHINE_I386) {
    return fail("machine " + std::to_string(pe.fileHeader().Machine) + ", not i386");
  }
  if ((pe.fileHeader().Characteristics & IMAGE_FILE_DLL) == 0) return fail("not a DLL image");
  std::vector<std::string> exports = pe.exportedNames();
  std::sort(exports.begin(), exports.end());
  if (exports != std::vector<std::string>{"DllEntryPoint", "_Xmodeler"}) {
    return fail("exports are " + join(exports) + ", expected DllEntryPoint, _Xmodeler");
  }
  const std::string fileName = c.pluginPath.substr(c.pluginPath.find_last_of("\\/") + 1);
  const std::string exportName = pe.exportedLibraryName();
  if (lstrcmpiA(fileName.c_str(), exportName.c_str()) != 0) {
    return fail("the export table names the library " + exportName + ", the file is " + fileName);
  }
  if (const std::string problem = xpHeaderProblem(pe); !problem.empty()) return fail(problem);

  std::vector<std::string> libraries;
  std::vector<std::string> unlisted;
  std::size_t functions = 0;
  for (const PeImage::Import& import : pe.imports()) {
    if (std::find(libraries.begin(), libraries.end(), import.library) == libraries.end()) {
      if (!isXpSystemLibrary(import.library)) {
        return fail("imports " + import.library + ", which is no library of Windows XP SP3");
      }
      libraries.push_back(import.library);
    }
    ++functions;
    const std::string what =
        import.library + " " +
        (import.function.empty() ? "ordinal " + std::to_string(import.ordinal) : import.function);
    if (import.function.empty())
      return fail("imports " + what + " by number, which differs between Windows versions");
    switch (xpImport(import.library, import.function)) {
      case XpImport::present: break;
      case XpImport::missing:
        return fail("imports " + what + ", which Windows XP SP3 does not export");
      case XpImport::libraryUnknown: unlisted.push_back(what); break;
    }
  }
  for (const std::string& name : pe.delayImportedLibraries()) {
    if (!isXpSystemLibrary(name))
      return fail("delay-imports " + name + ", which is no library of Windows XP SP3");
  }
  if (!unlisted.empty()) reportLine("not looked up (library without a list): " + join(unlisted));
  return pass("PE32 i386 DLL " + exportName + "; exports " + join(exports) + "; " +
              std::to_string(functions) + " functions imported from " + join(libraries) +
              ", each exported by Windows XP SP3; headers load on XP");
}

// --- 2 --------------------------------------------------------------------------------------

std::string describeGrowth(const ProcessMetrics& before, const ProcessMetrics& after) {
  std::ostringstream out;
  out << "handles " << before.handles << "->" << after.handles << ", USER " << before.userObjects
      << "->" << after.userObjects << ", GDI ";
  if (before.gdiSupported) {
    out << before.gdiObjects << "->" << after.gdiObjects;
  } else {
    out << "unsupported";
  }
  out << ", private bytes " << before.privateBytes << "->" << after.privateBytes << " ("
      << (static_cast<std::int64_t>(after.privateBytes) -
          static_cast<std::int64_t>(before.privateBytes))
      << ")";
  return out.str();
}

std::string growthProblem(const ProcessMetrics& before, const ProcessMetrics& after) {
  if (after.handles > before.handles) return "handle count grew";
  if (after.userObjects > before.userObjects) return "USER objects grew";
  if (before.gdiSupported && after.gdiObjects > before.gdiObjects) return "GDI objects grew";
  if (after.privateBytes > before.privateBytes + 256 * 1024)
    return "private bytes grew by more than 256 KiB";
  return {};
}

// One confirmed call with the defaults and one cancelled call; empty when both behaved.
std::string confirmAndCancel(CheckContext& c, GuardedHost& host, int index) {
  HostSettings settings;
  host.reset(settings);
  // The defaults as the dialog opens with them, confirmed by Enter.
  CallResult call = callPlugin(c, host.record(), [](DialogUser& u, DialogSeen& seen) {
    seen.texts = u.parameterTexts();
    seen.textsRead = true;
    u.press(VK_RETURN);
  });
  std::string problem = verifyConfirmed(host, settings, call, defaultTexts);
  if (!problem.empty()) return "call " + std::to_string(index) + " (confirm): " + problem;
  if (call.seen.initialTexts != defaultTexts) {
    return "call " + std::to_string(index) + " opened with " + quoted(call.seen.initialTexts);
  }
  host.reset(settings);
  // A cancelled call may not read the record at all: it gets one on a no-access page.
  call = callPlugin(c, inaccessibleRecord(), [](DialogUser& u, DialogSeen&) {
    u.typeOver("77");
    u.press(VK_ESCAPE);
  });
  problem = verifyCancelled(nullptr, call);
  if (!problem.empty()) return "call " + std::to_string(index) + " (cancel): " + problem;
  return {};
}

Verdict lifecycle(CheckContext& c) {
  GuardedHost host;
  constexpr int loads = 200;
  constexpr int loadWarmUp = 10;
  ProcessMetrics loadBefore;
  const std::string moduleName = c.pluginPath.substr(c.pluginPath.find_last_of("\\/") + 1);
  for (int i = 0; i < loads; ++i) {
    if (i == loadWarmUp) loadBefore = measureProcess();
    c.plugin = LoadLibraryA(c.pluginPath.c_str());
    if (c.plugin == nullptr) return fail("load " + std::to_string(i) + " failed");
    c.entry = reinterpret_cast<XmodelerEntry>(
        reinterpret_cast<void*>(GetProcAddress(c.plugin, "_Xmodeler")));
    if (c.entry == nullptr) return fail("no export _Xmodeler");
    const std::string problem = confirmAndCancel(c, host, i);
    if (!problem.empty()) return fail("load " + std::to_string(i) + ", " + problem);
    FreeLibrary(c.plugin);
    if (GetModuleHandleA(moduleName.c_str()) != nullptr)
      return fail("the library stayed loaded after FreeLibrary");
  }
  const ProcessMetrics loadAfter = measureProcess();
  // The same number of loads without a call tells growth of the library's loading apart from
  // growth of its calls; it is reported, the verdict rests on the loads with calls.
  for (int i = 0; i < loads; ++i) {
    FreeLibrary(LoadLibraryA(c.pluginPath.c_str()));
    reportProgress();
  }
  reportLine(std::to_string(loads) +
             " loads without a call: " + describeGrowth(loadAfter, measureProcess()));

  constexpr int calls = 1000;
  constexpr int callWarmUp = 20;
  c.plugin = LoadLibraryA(c.pluginPath.c_str());
  c.entry = reinterpret_cast<XmodelerEntry>(
      reinterpret_cast<void*>(GetProcAddress(c.plugin, "_Xmodeler")));
  ProcessMetrics callBefore;
  for (int i = 0; i < calls / 2; ++i) {
    if (i == callWarmUp / 2) callBefore = measureProcess();
    const std::string problem = confirmAndCancel(c, host, 2 * i);
    if (!problem.empty()) return fail("within one attach, " + problem);
  }
  const ProcessMetrics callAfter = measureProcess();
  reportLine("counted by: handles " + callAfter.handleSource + "; USER " + callAfter.userSource +
             "; GDI " + callAfter.gdiSource + "; private bytes " + callAfter.privateSource);
  const std::string figures = std::to_string(loads) + " loads (confirm+cancel, unload): " +
                              describeGrowth(loadBefore, loadAfter) + "; " + std::to_string(calls) +
                              " calls in one attach: " + describeGrowth(callBefore, callAfter);
  std::string problem = growthProblem(loadBefore, loadAfter);
  if (!problem.empty()) return fail("over the loads, " + problem + ": " + figures);
  problem = growthProblem(callBefore, callAfter);
  if (!problem.empty()) return fail("within one attach, " + problem + ": " + figures);
  return pass(figures);
}

// --- 3 --------------------------------------------------------------------------------------

struct PathCase {
  Texts texts;
  HostSettings settings;
};

std::string runPathCase(CheckContext& c, GuardedHost& host, const PathCase& pathCase) {
  host.reset(pathCase.settings);
  const CallResult call = callPlugin(c, host.record(), typeAndConfirm(pathCase.texts));
  return verifyConfirmed(host, pathCase.settings, call, pathCase.texts);
}

Verdict movingArrays(CheckContext& c) {
  GuardedHost host;
  HostSettings withModel;
  withModel.existingVertices = 5;
  withModel.existingEdges = 3;
  withModel.cursor = {-40, 17, 900};
  HostSettings plain;
  const std::vector<PathCase> cases = {
      {defaultTexts, plain},
      {{"200", "1", "0.5", "0"}, plain},
      {{"37", "-0.5", "3", "0.001"}, withModel},
      {{"2", "0.10", "0.10", "0.10"}, withModel},
      {{"1", "5", "5", "5"}, plain},
      {{"0", "5", "5", "5"}, withModel},
      {{"64", "0", "0", "0"}, plain},
  };
  std::int64_t vertices = 0;
  for (const PathCase& pathCase : cases) {
    const std::string problem = runPathCase(c, host, pathCase);
    if (!problem.empty()) return fail(problem);
    vertices += host.vertexCount() - pathCase.settings.existingVertices;
  }
  return pass(std::to_string(cases.size()) + " paths, " + std::to_string(vertices) +
              " vertices, each reservation a new block with the old one made inaccessible");
}

// --- 4 --------------------------------------------------------------------------------------

Verdict failingHost(CheckContext& c) {
  GuardedHost host;
  const Texts texts = {"20", "0.25", "0.5", "0.75"};
  const std::int32_t failures[] = {1, 2, 3, 7, 20, 21};
  std::string figures;
  for (std::int32_t k : failures) {
    for (std::int32_t existing : {0, 4}) {
      HostSettings settings;
      settings.appendFailsFrom = k;
      settings.existingVertices = existing;
      settings.existingEdges = existing > 0 ? 2 : 0;
      host.reset(settings);
      const CallResult call = callPlugin(c, host.record(), typeAndConfirm(texts));
      const std::string problem = verifyConfirmed(host, settings, call, texts);
      if (!problem.empty())
        return fail("append failing from call " + std::to_string(k) + ": " + problem);
      if (existing == 0) {
        figures += (figures.empty() ? "" : ", ") + std::string("k=") + std::to_string(k) + ": " +
                   std::to_string(host.vertexCount()) + " vertices, result " +
                   (call.result ? "true" : "false") + ", " + std::to_string(host.notifications()) +
                   " notification(s)";
      }
    }
  }
  return pass(figures);
}

// --- 5 --------------------------------------------------------------------------------------

Verdict extremeInput(CheckContext& c) {
  GuardedHost host;
  auto limited = [](double referenceLength, std::array<std::int32_t, 3> cursor,
                    std::int32_t limit) {
    HostSettings settings;
    settings.referenceLength = referenceLength;
    settings.cursor = cursor;
    settings.vertexLimit = limit;
    return settings;
  };
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  const std::vector<PathCase> cases = {
      {{"999999999999999", "0.10", "0.10", "0.10"}, limited(1000, {0, 0, 0}, 3000)},
      {{"2147483647", "1", "1", "1"}, limited(1000, {0, 0, 0}, 2500)},
      {{"4294967297", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
      {{"2147483648", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
      {{"300", "1", "-1", "0.5"},
       limited(1073741823.0, {0, 0, 0}, 1000)},  // 2^30 - 1: the largest range
      {{"300", "1", "-1", "-1"}, limited(1073741824.0, {0, 0, 0}, 1000)},  // beyond it
      {{"300", "-1", "1", "0"}, limited(715827882.0, {0, 0, 0}, 1000)},    // the smallest range
      {{"300", "-1", "-1", "1"}, limited(715827883.0, {0, 0, 0}, 1000)},   // beyond it
      {{"300", "1", "-1", "2"}, limited(2147483648.0, {0, 0, 0}, 1000)},   // 2^31 wraps negative
      {{"300", "4.3e9", "1e308", "+INF"},
       limited(1.0, {0, 0, 0}, 1000)},  // beyond 2^32: low 32 bits
      {{"300", "-1E400", "+NAN", "1e-400"}, limited(1.0, {0, 0, 0}, 1000)},
      {{"500", "1", "1", "1"}, limited(1073741823.0, {top - 10, bottom + 10, top}, 1000)},
      {{"500", "-1", "-1", "-1"}, limited(715827882.0, {top, bottom, 0}, 1000)},
      {{"500", "1e-6", "-1e-6", "0.5"}, limited(2147483647.0, {top - 1, bottom + 1, bottom}, 1000)},
      {{"1000000", "1", "1", "1"}, limited(1000, {0, 0, 0}, 2000)},
      {{"0000002", "1", "1", "1"}, limited(1000, {0, 0, 0}, 100)},
  };
  std::int64_t vertices = 0, atBound = 0, shortened = 0;
  for (const PathCase& pathCase : cases) {
    host.reset(pathCase.settings);
    const CallResult call = callPlugin(c, host.record(), typeAndConfirm(pathCase.texts));
    const std::string problem = verifyConfirmed(host, pathCase.settings, call, pathCase.texts);
    if (!problem.empty()) return fail(problem);
    for (std::size_t i = 0; i < 4; ++i) {
      if (call.seen.texts[i] == pathCase.texts[i]) continue;
      ++shortened;
      reportLine("field " + std::to_string(parameterFieldIds[i]) + " took \"" + call.seen.texts[i] +
                 "\" of \"" + pathCase.texts[i] + "\"");
    }
    for (std::int32_t i = 0; i < host.vertexCount(); ++i) {
      const HostVertex& v = host.vertex(i);
      for (std::int32_t p : {v.positionX, v.positionY, v.positionZ})
        atBound += (p == top || p == bottom) ? 1 : 0;
    }
    vertices += host.vertexCount();
  }
  return pass(std::to_string(cases.size()) + " inputs, " + std::to_string(vertices) +
              " vertices, " + std::to_string(atBound) +
              " coordinates held at a 32-bit bound, none wrapped; " + std::to_string(shortened) +
              " typed texts cut short by the fields");
}

// --- 6 --------------------------------------------------------------------------------------

struct Reentry {
  XmodelerEntry entry = nullptr;
  HWND window = nullptr;
  bool called = false;
  bool result = true;
};
Reentry reentry;

LRESULT reenterFromMessage(WPARAM, LPARAM) {
  reentry.called = true;
  reentry.result = reentry.entry(reentry.window, 0, inaccessibleRecord());
  return 0;
}

Verdict reentrancy(CheckContext& c) {
  GuardedHost host;
  // A null record: false at once and no dialog.
  CallResult call = callPlugin(c, nullptr, {});
  if (call.result) return fail("a null record gave true");
  if (call.dialog.dialogSeen) return fail("a null record opened the dialog");

  reentry.entry = c.entry;
  reentry.window = c.hostWindow;
  hostWindowAppMessage = reenterFromMessage;
  bool threadResult = true;
  bool threadReturned = false;
  auto reenter = [&](DialogUser& u, DialogSeen&) {
    // From another thread, while the dialog is open.
    std::thread other([&] {
      threadResult = c.entry(c.hostWindow, 0, inaccessibleRecord());
      threadReturned = true;
    });
    other.join();
    // From a message the host's window handles during the dialog, on the host's thread.
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(c.hostWindow, WM_APP, 0, 0, SMTO_NORMAL, 10000, &ignored)) {
      u.giveUp("the host window's message was not handled during the dialog");
    }
    u.press(VK_ESCAPE);
  };
  HostSettings settings;
  host.reset(settings);
  call = callPlugin(c, host.record(), reenter);
  hostWindowAppMessage = nullptr;
  if (!threadReturned) return fail("the call from another thread did not return");
  if (threadResult) return fail("a call from another thread during the dialog gave true");
  if (!reentry.called) return fail("the host window's procedure was not reached during the dialog");
  if (reentry.result) return fail("a call from a message handled during the dialog gave true");
  std::string problem = verifyCancelled(&host, call);
  if (!problem.empty()) return fail("the outer call: " + problem);
  // The plug-in still works after the refused calls.
  host.reset(settings);
  call = callPlugin(c, host.record(), typeAndConfirm(defaultTexts));
  problem = verifyConfirmed(host, settings, call, defaultTexts);
  if (!problem.empty()) return fail("the call after the refused ones: " + problem);
  return pass(
      "null record: false, no dialog; from another thread and from a host message during the "
      "dialog: "
      "false, record not read; next call correct");
}

// --- 7 --------------------------------------------------------------------------------------

// What a call must leave of the host's thread besides its floating-point settings.
struct ThreadState {
  std::string locale;
  std::string decimalPoint;
  std::string directory;
  LONG_PTR procedure = 0;
  bool windowUsable = false;
};

ThreadState snapshot(HWND window) {
  ThreadState s;
  s.locale = std::setlocale(LC_ALL, nullptr);
  s.decimalPoint = std::localeconv()->decimal_point;
  char directory[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, directory);
  s.directory = directory;
  s.procedure = GetWindowLongPtrA(window, GWLP_WNDPROC);
  s.windowUsable = IsWindow(window) && IsWindowEnabled(window);
  return s;
}

// Only MXCSR's control bits are settings; its low six bits are exception flags that any
// inexact product raises and that stay set.
constexpr unsigned mxcsrControlBits = 0xFFC0;

std::string compareState(const FloatingPointControl& a, const FloatingPointControl& b) {
  std::ostringstream out;
  if (a.x87 != b.x87) out << "x87 control word " << std::hex << a.x87 << "->" << b.x87 << "; ";
  if ((a.mxcsr & mxcsrControlBits) != (b.mxcsr & mxcsrControlBits)) {
    out << "MXCSR " << std::hex << a.mxcsr << "->" << b.mxcsr << "; ";
  }
  return out.str();
}

std::string compareState(const ThreadState& a, const ThreadState& b) {
  std::ostringstream out;
  if (a.locale != b.locale) out << "locale " << a.locale << "->" << b.locale << "; ";
  if (a.decimalPoint != b.decimalPoint)
    out << "decimal point " << a.decimalPoint << "->" << b.decimalPoint << "; ";
  if (a.directory != b.directory)
    out << "current directory " << a.directory << "->" << b.directory << "; ";
  if (a.procedure != b.procedure) out << "host window procedure changed; ";
  if (!b.windowUsable) out << "host window destroyed or disabled; ";
  return out.str();
}

// The rounding modes in the order of their two-bit code, the same in the x87 control word
// (bits 10-11) and in MXCSR (bits 13-14).
const char* const roundingNames[] = {"nearest", "down", "up", "zero"};
const struct {
  const char* name;
  unsigned short bits;  // x87 control word bits 8-9
} x87Precisions[] = {{"24", 0x000}, {"53", 0x200}, {"64", 0x300}};
constexpr unsigned flushToZero = 0x8000;
constexpr unsigned denormalsAreZero = 0x0040;
const struct {
  const char* name;
  unsigned bits;
} denormalSettings[] = {{"FTZ/DAZ off", 0},
                        {"FTZ on", flushToZero},
                        {"DAZ on", denormalsAreZero},
                        {"FTZ/DAZ on", flushToZero | denormalsAreZero}};
const char* const commaLocale = "German_Germany.1252";

// One state a host may have left on its thread when it calls.
struct HostState {
  unsigned sseRounding;
  unsigned x87Rounding;
  unsigned x87Precision;
  unsigned denormals;
  bool comma;

  const char* locale() const { return comma ? commaLocale : "C"; }

  FloatingPointControl control(const FloatingPointControl& hosts) const {
    FloatingPointControl control;
    control.x87 = static_cast<unsigned short>((hosts.x87 & ~0xF00U) | x87Rounding << 10 |
                                              x87Precisions[x87Precision].bits);
    control.mxcsr = (hosts.mxcsr & ~(0x6000U | flushToZero | denormalsAreZero)) |
                    sseRounding << 13 | denormalSettings[denormals].bits;
    return control;
  }

  std::string name() const {
    return std::string("SSE ") + roundingNames[sseRounding] + ", " +
           denormalSettings[denormals].name + ", x87 " + roundingNames[x87Rounding] + " " +
           x87Precisions[x87Precision].name + "-bit, locale " + locale();
  }
};

// Every combination of the SSE rounding mode, flush-to-zero and denormals-are-zero, the x87
// rounding mode and the x87 precision, in the order of the table the check prints. The locale
// alternates, so that each value of every other setting meets both locales.
std::vector<HostState> hostStates() {
  std::vector<HostState> states;
  for (unsigned sse = 0; sse < 4; ++sse) {
    for (unsigned denormals = 0; denormals < 4; ++denormals) {
      for (unsigned x87 = 0; x87 < 4; ++x87) {
        for (unsigned precision = 0; precision < 3; ++precision) {
          states.push_back(
              {sse, x87, precision, denormals, (sse + denormals + x87 + precision) % 2 == 1});
        }
      }
    }
  }
  return states;
}

struct RangeCall {
  double referenceLength;
  Texts texts;
};

// Products that a wrong rounding moves across a whole number. 0.29 x 100 lies just below 29:
// rounded up, or to 24 bits, it gives 29 (and -0.29 gives -29 rounded down). The double 0.53
// lies just above its decimal; read in single precision it falls below, and x 100 gives 52.
// 0.7 x 10 lies just below 7 and rounds to 7 only to nearest or up: down or toward zero it
// gives 6 (and -0.7 gives -6 up or toward zero). 0.5 x 10 is 5 exactly in every mode.
const RangeCall rangeCalls[] = {
    {100.0, {"12", "0.29", "0.53", "-0.29"}},
    {10.0, {"12", "0.7", "-0.7", "0.5"}},
};

std::string rangesText(const RangeCall& rangeCall) {
  const Texts& t = rangeCall.texts;
  const oracle::Parameters parameters =
      oracle::convertTexts(t[0], t[1], t[2], t[3], rangeCall.referenceLength);
  std::ostringstream out;
  out << parameters.ranges[0] << " " << parameters.ranges[1] << " " << parameters.ranges[2]
      << " at length " << rangeCall.referenceLength;
  return out.str();
}

// The table of the states, in the order hostStates() makes them: a row for each SSE rounding
// mode with flush-to-zero and denormals-are-zero, a column for each x87 rounding mode and
// precision; `ok` holds each state's outcome.
std::vector<std::string> stateTable(const std::vector<HostState>& states,
                                    const std::vector<bool>& ok) {
  std::string header = "SSE      FTZ DAZ ", precisions = "                 ";
  for (const char* rounding : roundingNames) {
    char column[32];
    std::snprintf(column, sizeof column, "| x87 %-8s", rounding);
    header += column;
    precisions += "| ";
    for (const auto& precision : x87Precisions) precisions += std::string(precision.name) + "  ";
  }
  std::vector<std::string> table = {header, precisions};
  for (std::size_t i = 0; i < states.size(); ++i) {
    const HostState& state = states[i];
    if (state.x87Rounding == 0 && state.x87Precision == 0) {
      const unsigned bits = denormalSettings[state.denormals].bits;
      char row[64];
      std::snprintf(row, sizeof row, "%-8s %-3s %-3s ", roundingNames[state.sseRounding],
                    (bits & flushToZero) != 0 ? "on" : "off",
                    (bits & denormalsAreZero) != 0 ? "on" : "off");
      table.emplace_back(row);
    }
    if (state.x87Precision == 0) table.back() += "| ";
    table.back() += ok[i] ? "=   " : "X   ";
  }
  table.push_back(
      "=: the ranges of the default state, and the host's settings unchanged by the call; "
      "X: not so (the first such state is named above)");
  for (std::string& line : table) line.erase(line.find_last_not_of(' ') + 1);
  return table;
}

// The plug-in must make the same ranges whatever floating-point settings and locale the host's
// thread has, and leave them all as it found them. Each call's path is held against the
// oracle, which computes in the validator's own settings, so equal to the oracle means
// equal to the ranges of the host's default state. Every state is tried, so that the table
// shows all that differ.
Verdict preservedState(CheckContext& c) {
  GuardedHost host;
  if (std::setlocale(LC_ALL, commaLocale) == nullptr)
    return fail(std::string("cannot set the locale ") + commaLocale);
  if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
    return fail(std::string("the locale ") + commaLocale + " has no comma decimal point here");
  }
  std::setlocale(LC_ALL, "C");
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  SetCurrentDirectoryA(temp);
  const FloatingPointControl hosts = floatingPointControl();
  const std::vector<HostState> states = hostStates();
  std::vector<bool> ok;
  std::string firstProblem;
  int calls = 0;
  for (const HostState& state : states) {
    const FloatingPointControl control = state.control(hosts);
    std::string problem;
    for (const RangeCall& rangeCall : rangeCalls) {
      HostSettings settings;
      settings.referenceLength = rangeCall.referenceLength;
      host.reset(settings);
      std::setlocale(LC_ALL, state.locale());
      const ThreadState before = snapshot(c.hostWindow);
      const CallResult call =
          callPlugin(c, host.record(), typeAndConfirm(rangeCall.texts), nullptr, &control);
      const ThreadState after = snapshot(c.hostWindow);
      std::setlocale(LC_ALL, "C");  // the oracle converts in the C locale
      const std::string where = " (" + state.name() + ")";
      if (!compareState(control, call.controlBefore).empty()) {
        return fail("validator error: the thread took " +
                    compareState(control, call.controlBefore) + where);
      }
      ++calls;
      if (!problem.empty()) continue;
      const std::string changed =
          compareState(call.controlBefore, call.controlAfter) + compareState(before, after);
      if (!changed.empty()) {
        problem = "the call changed " + changed + "in" + where;
      } else if (const std::string wrong = verifyConfirmed(host, settings, call, rangeCall.texts);
                 !wrong.empty()) {
        problem = wrong + where;
      }
    }
    ok.push_back(problem.empty());
    if (firstProblem.empty()) firstProblem = problem;
  }
  Verdict verdict;
  const auto failed = std::count(ok.begin(), ok.end(), false);
  if (failed != 0) {
    verdict = fail(std::to_string(failed) + " of " + std::to_string(states.size()) +
                   " states failed; the first: " + firstProblem);
  } else {
    // A cancelled call leaves the state alone as well.
    const HostState cancelState = {2, 3, 0, 3, true};
    const FloatingPointControl control = cancelState.control(hosts);
    std::setlocale(LC_ALL, cancelState.locale());
    const ThreadState before = snapshot(c.hostWindow);
    const CallResult call =
        callPlugin(c, inaccessibleRecord(), pressKeys({VK_ESCAPE}), nullptr, &control);
    const ThreadState after = snapshot(c.hostWindow);
    std::setlocale(LC_ALL, "C");
    const std::string changed =
        compareState(call.controlBefore, call.controlAfter) + compareState(before, after);
    if (!changed.empty()) {
      verdict = fail("a cancelled call changed " + changed + "in (" + cancelState.name() + ")");
    } else if (call.result) {
      verdict = fail("a cancelled call gave true");
    } else {
      verdict = pass(
          std::to_string(states.size()) + " states, every combination in the table below, " +
          std::to_string(calls) +
          " confirmed calls, the locale C or with a comma in turn: ranges " +
          rangesText(rangeCalls[0]) + " and " + rangesText(rangeCalls[1]) +
          " in every state; x87 word, MXCSR control bits, locale, directory and window procedure "
          "kept, by a cancelled call too");
    }
  }
  verdict.table = stateTable(states, ok);
  return verdict;
}

// --- 8 --------------------------------------------------------------------------------------

Verdict exceptions(CheckContext& c) {
  // Every check runs with an unhandled-exception filter and an abort handler in place, so any
  // exception that leaves the call ends the check as crashed; here the paths that tempt one.
  // A call that fails inside may end like a cancel: false, with nothing of the host touched.
  GuardedHost host;
  HostSettings settings;
  int calls = 0, refused = 0, unseen = 0;
  auto scenario = [&](const char* what, const User& user, HWND window, bool mayConfirm) {
    host.reset(settings);
    const CallResult call = callPlugin(c, host.record(), user, window);
    ++calls;
    unseen += call.dialog.dialogSeen ? 0 : 1;
    auto judge = [&]() -> std::string {
      if (std::string problem = conventionProblem(call); !problem.empty()) return problem;
      if (call.dialog.error == "the dialog stayed open after the user's last step")
        return call.dialog.error;
      if (call.result && !mayConfirm) return "true although nothing was confirmed";
      if (call.result) return verifyConfirmed(host, settings, call, defaultTexts);
      refused += mayConfirm ? 1 : 0;
      return host.verifyUntouched();
    };
    const std::string problem = judge();
    return problem.empty() ? std::string() : std::string(what) + ": " + problem;
  };
  const HWND gone = CreateWindowA("STATIC", "gone", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  DestroyWindow(gone);  // a handle that no longer names a window: no dialog can have it as owner
  const std::string problems[] = {
      scenario("Escape", pressKeys({VK_ESCAPE}), nullptr, false),
      scenario(
          "close request", [](DialogUser& u, DialogSeen&) { u.requestClose(); }, nullptr, false),
      scenario(
          "Enter on Cancel",
          [](DialogUser& u, DialogSeen&) {
            for (const char* text : {"5", "1", "1", "1"}) u.typeOver(text, true);
            u.press(VK_TAB);
            u.expectFocus(IDCANCEL);
            u.press(VK_RETURN);
          },
          nullptr, false),
      scenario("destroyed owner window", pressKeys({VK_ESCAPE}), gone, false),
      scenario("confirm", typeAndConfirm(defaultTexts), nullptr, true),
      scenario("Enter in field 101", pressKeys({VK_RETURN}), nullptr, true),
  };
  for (const std::string& problem : problems) {
    if (!problem.empty()) return fail(problem);
  }
  return pass(std::to_string(calls) +
              " calls (Escape, close request, Enter on Cancel, destroyed owner window, "
              "confirm by OK and by Enter): no exception left the call; " +
              std::to_string(unseen) + " showed no dialog, " + std::to_string(refused) +
              " of 2 confirmations ended false with the model untouched");
}

// --- 9 --------------------------------------------------------------------------------------

std::string randomVertexText(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int kind = pick(random);
  if (kind < 10) return "";
  if (kind < 70) return std::to_string(std::uniform_int_distribution<int>(0, 40)(random));
  std::string digits;
  const int length = std::uniform_int_distribution<int>(1, 15)(random);
  for (int i = 0; i < length; ++i) digits.push_back(static_cast<char>('0' + pick(random) % 10));
  return digits;
}

std::string randomRatioText(std::mt19937& random) {
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  auto digits = [&](int most) {
    std::string out;
    const int n = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < n; ++i)
      out.push_back(static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random)));
    return out;
  };
  std::string text;
  if (chance(10)) text += ' ';
  const int shape = std::uniform_int_distribution<int>(0, 9)(random);
  if (shape == 0) {
    static const char* const words[] = {"+INF", "-INF", "+NAN", "-NAN", "INF",
                                        "inf",  "+inf", "+IN",  "NAN",  "-NA"};
    text += words[std::uniform_int_distribution<int>(0, 9)(random)];
  } else if (shape == 1) {
    static const char pool[] = " +-.eE0123456789xX,aIN";
    const int n = std::uniform_int_distribution<int>(0, 15)(random);
    for (int i = 0; i < n; ++i)
      text.push_back(pool[std::uniform_int_distribution<int>(0, sizeof pool - 2)(random)]);
  } else {
    if (chance(40)) text += chance(50) ? '-' : '+';
    text += digits(3);
    if (chance(70)) text += '.';
    text += digits(4);
    if (chance(25)) {
      text += chance(50) ? 'e' : 'E';
      if (chance(50)) text += chance(50) ? '-' : '+';
      text += digits(3);
    }
    if (chance(10)) text += chance(50) ? ".5" : "x1";
  }
  if (text.size() > 15) text.resize(15);
  return text;
}

Verdict dialogFuzz(CheckContext& c) {
  GuardedHost host;
  std::mt19937 random(c.seed);
  const double lengths[] = {100.0, 1000.0, 1.0, 3.0, 0.0, 0.5, 1e9, 123.456, 2147483648.0, 1e-300};
  constexpr int sets = 1000;
  std::int64_t vertices = 0, cut = 0, typedCharacters = 0, retyped = 0;
  for (int i = 0; i < sets; ++i) {
    Texts texts = {randomVertexText(random), randomRatioText(random), randomRatioText(random),
                   randomRatioText(random)};
    HostSettings settings;
    settings.referenceLength = lengths[std::uniform_int_distribution<int>(0, 9)(random)];
    settings.vertexLimit = 120;
    host.reset(settings);
    const bool enterInField = i % 2 == 1;
    const CallResult call = callPlugin(c, host.record(), typeAndConfirm(texts, enterInField));
    const std::string problem = verifyConfirmed(host, settings, call, texts);
    if (!problem.empty())
      return fail("set " + std::to_string(i) + " (seed " + std::to_string(c.seed) +
                  "): " + problem);
    vertices += host.vertexCount();
    retyped += call.dialog.retypedFields;
    for (std::size_t f = 0; f < 4; ++f) {
      typedCharacters += static_cast<std::int64_t>(texts[f].size());
      cut += call.seen.texts[f] != texts[f] ? 1 : 0;
    }
  }
  return pass(std::to_string(sets) + " sets typed (seed " + std::to_string(c.seed) +
              "; confirmed alternately by Enter on OK and by Enter in field 101), " +
              std::to_string(typedCharacters) + " characters, " + std::to_string(cut) +
              " texts cut short by a field, " + std::to_string(vertices) +
              " vertices, all equal to the oracle; " + std::to_string(retyped) +
              " fields typed again after the display moved the focus");
}

const Check allChecks[] = {
    {"binary-hygiene", binaryHygiene, true},    {"lifecycle", lifecycle, true},
    {"moving-arrays", movingArrays, false},     {"failing-host", failingHost, false},
    {"extreme-input", extremeInput, false},     {"reentrancy", reentrancy, false},
    {"preserved-state", preservedState, false}, {"exceptions", exceptions, false},
    {"dialog-fuzz", dialogFuzz, false},
};

}  // namespace

const Check* checks() { return allChecks; }
std::size_t checkCount() { return sizeof allChecks / sizeof allChecks[0]; }
