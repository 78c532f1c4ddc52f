// Every check, one row each, in the order they run. Each description takes its numbers from the
// constants the check itself runs by (checks.h), so that the two cannot drift apart.
#include "checks.h"

#include "host/common/plugin_library.h"
#include "resources/resource_ids.h"

namespace {

// This helper gives the description strings a std::string operand, so the + chains that join
// literals and numbers compile. It is used for size counts and for the dialog's field id alike.
std::string number(std::size_t n) { return std::to_string(n); }

}  // namespace

// Each row holds a name, a one-line description, a level, the function that runs the check, and
// whether that check loads the plug-in itself. Only binary, lifecycle and vagrel-library set that
// last field. For every other check, the caller loads the plug-in into the context before running
// it.
const std::vector<Check>& checkRegistry() {
  // This is a function-local static, so it is built once on the first call, after the constants it
  // reads from checks.h exist. Rows whose description begins with a literal wrap that literal in
  // std::string, because adding two pointers would not compile. Rows that begin with a literal
  // followed by number() need no wrapping, since number() already returns a std::string.
  static const std::vector<Check> registry = {
      {"binary",
       std::string("a 32-bit DLL that exports ") + pluginEntryName +
           ", imports only what Windows XP SP3 has, with headers an XP loader takes; reports its "
           "hardening (ASLR, DEP, SEH)",
       Level::contract, binaryImage, true},
      {"lifecycle",
       "load, call (confirmed and cancelled) and unload " + number(lifecycleLoads) + " times, " +
           number(lifecycleCalls) + " calls in one load (" + number(soakLoads) + " and " +
           number(soakCalls) +
           " with --strict): no block of memory, handle, window or thread left behind",
       Level::contract, lifecycle, true},
      {"moving-arrays",
       "the vertex array moves on every reservation (or every call) to a guarded block: read "
       "again after each host call, nothing written outside it",
       Level::contract, movingArrays, false},
      {"failing-host",
       "a host that refuses vertex appends from the " +
           ordinals(appendsRefusedFrom.data(), appendsRefusedFrom.size()) +
           " on, or edge appends from the " +
           ordinals(edgeAppendsRefusedFrom.data(), edgeAppendsRefusedFrom.size()) +
           " on: no call after the refusal, notification and result as the model changed",
       Level::contract, failingHost, false},
      {"host-faults",
       "hosts whose append adds two vertices, whose vertex list is or turns null, whose "
       "reservation adds a vertex or an edge: no further call, no write outside the array",
       Level::contract, hostFaults, false},
      {"extreme-host",
       "the cursor at the int32 edges, reference lengths of 0, negative, tiny, huge, NaN, "
       "infinite, hosts that fill up and counts at the int32 limit",
       Level::contract, extremeHost, false},
      {"null-record",
       "a null record, confirmed and cancelled: survived, result false, and the call with a "
       "record after it as before",
       Level::contract, nullRecord, false},
      {"thread-state",
       number(hostStateCount()) +
           " floating-point states (x87 and SSE rounding, precision, FTZ, DAZ) and two locales, "
           "a call in each (two with --strict): "
           "the thread's settings, locale, folder, cursor and window procedure left as found",
       Level::contract, threadState, false},
      {"user-actions",
       "the plug-in's window cancelled, closed, confirmed, and owned by a destroyed window: "
       "nothing escapes the call, every rule kept",
       Level::contract, userActions, false},
      {"vagrel-library",
       std::string("vagrel.dll's identity: exactly the exports DllEntryPoint and ") +
           pluginEntryName + ", its version resource, every hardening flag that loads on XP",
       Level::vagrel, vagrelLibrary, true},
      {"vagrel-dialog",
       "the \"Make Random Path\" dialog: owner, title, defaults, focus; a cancel that reads no "
       "record; re-entry refused; the call after it correct",
       Level::vagrel, vagrelDialog, false},
      {"vagrel-refusals",
       "Escape, close, Enter on Cancel, a destroyed owner, Enter on OK and in field " +
           number(VAGREL_EDIT_VERTEX_TOTAL) +
           ": false with the model untouched, or the oracle's path",
       Level::vagrel, vagrelRefusals, false},
      {"dialog-fuzz",
       number(fuzzedSets) + " seeded sets of texts typed into Vagrel's dialog: every path the "
                            "oracle's",
       Level::vagrel, dialogFuzz, false},
  };
  // Returned by reference: the vector lives until the program ends, so callers may keep pointers
  // to its rows and names.
  return registry;
}
