/*
 * The binary contract between the host modeller and its plug-ins: the record the host hands a
 * plug-in, the plug-in's entry, and every rule either side keeps.
 *
 * One header for plug-ins and hosts written in C (C89 or any later C) or C++, with mingw-w64's
 * gcc, clang or Microsoft's compiler (2010 or later, which has <stdint.h>). It declares no
 * function and needs no library; the layout is checked as it compiles.
 *
 * THE CALL
 *   The plug-in is a 32-bit Windows DLL that exports `_Xmodeler` (XmodelerEntry, at the end).
 *   When the user picks the plug-in's command, the host calls it on its own thread with its main
 *   window, a value the plug-in never reads and a pointer to its HostInterface record. Everything
 *   the plug-in does happens inside that call, on that thread: a window it shows is modal over
 *   the host's window, it starts no thread, and it keeps nothing of the record once it returns.
 *   The host does not call it again before it returns, from any thread.
 *
 * WHO OWNS WHAT
 *   The host owns the record and all it points to: the counts, the vertex array, the cursor,
 *   the reference length and the functions. All of it is valid during the call only. The
 *   plug-in writes no slot of the record; of the host's memory it writes only the three position
 *   words of the vertices it appended itself. The plug-in owns what it makes (its windows, its
 *   memory, its handles) and frees it, at the latest when the host unloads the library.
 *
 * ONE CALL, STEP BY STEP
 *   1. Ask the user, if the plug-in asks anything. Cancelled: return false, and make no call
 *      into the host.
 *   2. For each vertex: reserveVertices(*vertexCount + 1); appendVertex(); then read *vertexList
 *      again and write positionX, positionY and positionZ of its last vertex, the new one.
 *   3. For each edge: reserveEdges(*edgeCount + 1); appendEdge(first, second).
 *   4. After every host call, read the counts (and the array) again through the record: any
 *      call may move the array, and a host may refuse an append (its count stays). When a
 *      count is not what the plug-in's own calls should have left, stop calling. Look before
 *      the first call too: a model with vertices but a null *vertexList gets no call, and a
 *      count at INT32_MAX takes no more of its kind (count + 1 would overflow).
 *   5. notifyModelChanged() once, after the last append, when the model changed; return true
 *      when it changed, false when it did not.
 *
 * THE RULES
 *   Each rule stands beside what it concerns, as two macros: VAGREL_RULE_<NAME> is its text, the
 *   words a host or a validator quotes when a plug-in breaks it, and VAGREL_RULE_<NAME>_STRENGTH
 *   says how much a breach matters:
 *     VAGREL_HARMS_HOST     a breach harms a correct host: it crashes, its model or memory is
 *                           damaged, its state changes under it, or the library does not load.
 *                           Every plug-in keeps these.
 *     VAGREL_GOOD_PRACTICE  a correct host survives a breach, and the plug-in is still correct;
 *                           keeping the rule is what a user expects of a good plug-in.
 *   A host that did not do what a call asked (see slot 104) has broken its side: what the
 *   plug-in does after that harms no correct host, so of the rules that harm a host only those
 *   about surviving still matter there: nothing escapes the call, nothing is written but the
 *   position words of the plug-in's own vertices, and no edge joins a vertex that does not exist.
 *   Words the rules use:
 *     - an append the host carried out: after it, the count of its kind is one larger, the other
 *       count is as it was, and *vertexList is not null;
 *     - the model changed: the counts at the end of the call differ from those at its start;
 *     - a call that asked the host for nothing: one that made no reservation and no append, as a
 *       cancelled call does.
 *
 * NUMBERS
 *   Counts and vertex indices (from 0) are signed 32-bit integers; positions and the cursor are
 *   signed 32-bit model units. The reference length is an IEEE 754 double in the same units: a
 *   length the user works at (the host's grid). It may be 0, negative, tiny, huge, infinite or
 *   not a number, and a cursor may lie at either end of the 32-bit range: a plug-in converts and
 *   adds with care, because a conversion out of range and a signed overflow are undefined in C.
 */
#ifndef VAGREL_HOST_CONTRACT_H
#define VAGREL_HOST_CONTRACT_H

#include <stddef.h>
#include <stdint.h>

/* The calling convention of the entry and of every host function: the caller removes the
   arguments, which are pushed right to left; there is no context argument. Empty where the
   header is compiled for anything but 32-bit Windows (a host's tests on another system). */
#if defined(_WIN32) && !defined(_WIN64)
#define VAGREL_CALL __cdecl
#else
#define VAGREL_CALL
#endif

#define VAGREL_HARMS_HOST 1
#define VAGREL_GOOD_PRACTICE 2

/* A compile-time check that stops the build with `name` in the message when a layout is not
   the contract's. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define VAGREL_STATIC_CHECK(name, condition) static_assert(condition, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VAGREL_STATIC_CHECK(name, condition) _Static_assert(condition, #name)
#else
#define VAGREL_STATIC_CHECK(name, condition) \
  typedef char vagrel_static_check_##name[(condition) ? 1 : -1]
#endif

/* ---- The vertex array ------------------------------------------------------------------------ */

/* The host's vertex record, 32 bytes, packed one after the other in the host's vertex array.
   Bytes 0-19 are the host's own: a plug-in neither reads nor writes them. */
typedef struct HostVertex {
  uint8_t hostData[20];
  int32_t positionX; /* the first axis, right/left */
  int32_t positionY; /* the second axis, front/back */
  int32_t positionZ; /* the third axis, up/down */
} HostVertex;

VAGREL_STATIC_CHECK(HostVertex_is_32_bytes, sizeof(HostVertex) == 32);
VAGREL_STATIC_CHECK(positionX_at_byte_20, offsetof(HostVertex, positionX) == 20);
VAGREL_STATIC_CHECK(positionY_at_byte_24, offsetof(HostVertex, positionY) == 24);
VAGREL_STATIC_CHECK(positionZ_at_byte_28, offsetof(HostVertex, positionZ) == 28);

/* ---- The host's functions -------------------------------------------------------------------- */

/* None of them returns anything to read: what a call did shows in the counts afterwards. */
typedef void(VAGREL_CALL* HostAction)(void);
typedef void(VAGREL_CALL* HostEdgeAppend)(int32_t firstVertex, int32_t secondVertex);
typedef void(VAGREL_CALL* HostReserve)(int32_t total);

/* ---- The record ------------------------------------------------------------------------------ */

/* A table of pointer-sized slots: slot n lies at byte n * sizeof(void *), so at byte 4n in a
   32-bit plug-in. The host fills every named slot; the unnamed ones are the host's and are never
   touched. */
typedef struct HostInterface {
  /* Slots 0 and 1: the vertex and edge counts. Read afresh at every use, through the record:
     any host call may change them. */
  const int32_t* vertexCount;
  const int32_t* edgeCount;
  void* unusedSlots2to8[7];

  /* Slot 9: where the host keeps the address of vertex 0 of its vertex array. Any host call may
     move the array; its address is read here again after every host call and never kept across
     one. */
#define VAGREL_RULE_REREAD_AFTER_HOST_CALL \
  "the vertex array may move on any host call and is read again after it"
#define VAGREL_RULE_REREAD_AFTER_HOST_CALL_STRENGTH VAGREL_HARMS_HOST
  /* Of the array, the plug-in writes the three position words of each vertex it appended, and
     nothing else: not the bytes 0-19, not a vertex the model held before, not past the end. */
#define VAGREL_RULE_WRITE_ONLY_APPENDED_POSITIONS                                             \
  "the plug-in writes only the position words of the vertices it appended, and nothing else " \
  "of the host's"
#define VAGREL_RULE_WRITE_ONLY_APPENDED_POSITIONS_STRENGTH VAGREL_HARMS_HOST
  HostVertex* const* vertexList;
  void* unusedSlots10to25[16];

  /* Slot 26: the reference length. Slots 27-29: the host's 3D cursor, where a plug-in puts
     what it adds unless it has a reason of its own. */
  const double* referenceLength;
  const int32_t* cursorX;
  const int32_t* cursorY;
  const int32_t* cursorZ;
  void* unusedSlots30to98[69];

  /* Slot 99: appends one vertex at the end of the array. Afterwards the vertex count is one
     larger and the new vertex is the array's last, its position words for the plug-in to write.
     A host may refuse (it has no memory left, say): then the count stays as it was. */
  HostAction appendVertex;

  /* Slot 100: appends an edge between two vertices of the model, given by their indices. */
#define VAGREL_RULE_EDGES_JOIN_EXISTING_VERTICES "edges join existing vertices"
#define VAGREL_RULE_EDGES_JOIN_EXISTING_VERTICES_STRENGTH VAGREL_HARMS_HOST
  HostEdgeAppend appendEdge;
  void* unusedSlots101to102[2];

  /* Slots 103 and 104: reserveVertices(*vertexCount + 1) right before each appendVertex(),
     reserveEdges(*edgeCount + 1) right before each appendEdge(), with no other call between
     them. The total is the count the append will make; how much room the host makes is its
     own matter, and it may move the vertex array to make it. */
#define VAGREL_RULE_RESERVE_BEFORE_APPEND "reserve exactly one more element before each append"
#define VAGREL_RULE_RESERVE_BEFORE_APPEND_STRENGTH VAGREL_HARMS_HOST
  HostReserve reserveVertices;
  HostReserve reserveEdges;
  /* A host that did not do what a call asked (an append that left its count as it was or moved
     it by more than one, a count that changed on a call that has no business changing it, an
     array that turned null) has lost track of its model and is not to be trusted with another
     call: the plug-in stops there. Going on does not harm a correct host, which refuses again. */
#define VAGREL_RULE_STOP_AFTER_HOST_FAULT                                                     \
  "once the host did not do what a call asked (an append left the count, a count changed on " \
  "another call, the array is null), no further call but notifyModelChanged"
#define VAGREL_RULE_STOP_AFTER_HOST_FAULT_STRENGTH VAGREL_GOOD_PRACTICE
  void* unusedSlot105;

  /* Slot 106: tells the host that the model changed, so that it redraws it and makes it one
     undo step. After it, the plug-in makes no further call into the host. */
#define VAGREL_RULE_NOTIFY_ONCE_WHEN_CHANGED                                                   \
  "notifyModelChanged at most once, after the last append: once when the host carried out an " \
  "append, and never on a call that asked the host for nothing (a cancel)"
#define VAGREL_RULE_NOTIFY_ONCE_WHEN_CHANGED_STRENGTH VAGREL_HARMS_HOST
  /* Best kept: the host learns exactly what happened to its model, also when it refused every
     append (nothing to redraw or undo) or when it added more than it was asked for. */
#define VAGREL_RULE_NOTIFY_EXACTLY_WHEN_CHANGED \
  "notifyModelChanged exactly when the model changed, and never when it did not"
#define VAGREL_RULE_NOTIFY_EXACTLY_WHEN_CHANGED_STRENGTH VAGREL_GOOD_PRACTICE
  HostAction notifyModelChanged;
} HostInterface;

#define VAGREL_SLOT_OFFSET(slot) ((slot) * sizeof(void*))
VAGREL_STATIC_CHECK(vertexCount_in_slot_0,
                    offsetof(HostInterface, vertexCount) == VAGREL_SLOT_OFFSET(0));
VAGREL_STATIC_CHECK(edgeCount_in_slot_1,
                    offsetof(HostInterface, edgeCount) == VAGREL_SLOT_OFFSET(1));
VAGREL_STATIC_CHECK(vertexList_in_slot_9,
                    offsetof(HostInterface, vertexList) == VAGREL_SLOT_OFFSET(9));
VAGREL_STATIC_CHECK(referenceLength_in_slot_26,
                    offsetof(HostInterface, referenceLength) == VAGREL_SLOT_OFFSET(26));
VAGREL_STATIC_CHECK(cursorX_in_slot_27, offsetof(HostInterface, cursorX) == VAGREL_SLOT_OFFSET(27));
VAGREL_STATIC_CHECK(cursorY_in_slot_28, offsetof(HostInterface, cursorY) == VAGREL_SLOT_OFFSET(28));
VAGREL_STATIC_CHECK(cursorZ_in_slot_29, offsetof(HostInterface, cursorZ) == VAGREL_SLOT_OFFSET(29));
VAGREL_STATIC_CHECK(appendVertex_in_slot_99,
                    offsetof(HostInterface, appendVertex) == VAGREL_SLOT_OFFSET(99));
VAGREL_STATIC_CHECK(appendEdge_in_slot_100,
                    offsetof(HostInterface, appendEdge) == VAGREL_SLOT_OFFSET(100));
VAGREL_STATIC_CHECK(reserveVertices_in_slot_103,
                    offsetof(HostInterface, reserveVertices) == VAGREL_SLOT_OFFSET(103));
VAGREL_STATIC_CHECK(reserveEdges_in_slot_104,
                    offsetof(HostInterface, reserveEdges) == VAGREL_SLOT_OFFSET(104));
VAGREL_STATIC_CHECK(notifyModelChanged_in_slot_106,
                    offsetof(HostInterface, notifyModelChanged) == VAGREL_SLOT_OFFSET(106));
VAGREL_STATIC_CHECK(HostInterface_has_107_slots, sizeof(HostInterface) == VAGREL_SLOT_OFFSET(107));

/* ---- The plug-in's entry --------------------------------------------------------------------- */

/* The host's window handle: the HWND of <windows.h> (as long as it is not built with NO_STRICT,
   where HWND is a plain pointer and takes a cast). */
typedef struct HWND__* HostWindowHandle;

/* The entry's result, one byte: 1 (true) or 0 (false), and nothing else. */
#if defined(__cplusplus)
typedef bool XmodelerResult;
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
typedef _Bool XmodelerResult;
#else
typedef unsigned char XmodelerResult;
#endif
VAGREL_STATIC_CHECK(XmodelerResult_is_one_byte, sizeof(XmodelerResult) == 1);

/* The plug-in's entry, which the host looks up by the name `_Xmodeler`, leading underscore
   included. A plug-in in C defines it as
       __declspec(dllexport) XmodelerResult VAGREL_CALL _Xmodeler(HostWindowHandle window,
                                                                   int32_t ignored,
                                                                   HostInterface* host)
   (in C++, inside extern "C"); mingw-w64 and Microsoft's compiler both export a caller-cleans
   function under its own name. The window is the host's main window, the owner of any window
   the plug-in shows; `ignored` is never read; `host` is the record, which may be null. Only the
   low byte of the returned register is the result. */
typedef XmodelerResult(VAGREL_CALL* XmodelerEntry)(HostWindowHandle window, int32_t ignored,
                                                   HostInterface* host);
#define VAGREL_RULE_EXPORTS_ENTRY "exports _Xmodeler (anything else is allowed)"
#define VAGREL_RULE_EXPORTS_ENTRY_STRENGTH VAGREL_HARMS_HOST
/* A callee-cleans entry (__stdcall) unbalances the host's stack at every call. */
#define VAGREL_RULE_CALLER_CLEANS_STACK                                                          \
  "the entry is caller-cleans (__cdecl): the caller removes its three arguments, and EBX, ESI, " \
  "EDI and EBP are kept"
#define VAGREL_RULE_CALLER_CLEANS_STACK_STRENGTH VAGREL_HARMS_HOST
/* The library loads on Windows XP SP3 and every later Windows, on a machine that has nothing
   but Windows: it imports only system DLLs (a compiler's run-time DLL such as GCC's
   libgcc_s_dw2-1.dll is linked in statically instead) and no function that XP SP3 lacks. */
#define VAGREL_RULE_IMPORTS_WHAT_XP_HAS \
  "imports nothing Windows XP SP3 lacks, and every DLL it imports exists"
#define VAGREL_RULE_IMPORTS_WHAT_XP_HAS_STRENGTH VAGREL_HARMS_HOST
/* The call runs inside the host's process: nothing it raises may reach the host. */
#define VAGREL_RULE_NOTHING_ESCAPES "no exception or fault leaves the call"
#define VAGREL_RULE_NOTHING_ESCAPES_STRENGTH VAGREL_HARMS_HOST
/* The host's thread is the plug-in's only during the call: whatever the plug-in changes of it,
   it puts back before it returns, and it need not touch what it does not change. */
#define VAGREL_RULE_LEAVE_THREAD_AS_FOUND                                                      \
  "the call leaves the host thread's x87 control word, MXCSR, locale, current folder, cursor " \
  "and window procedures as it found them"
#define VAGREL_RULE_LEAVE_THREAD_AS_FOUND_STRENGTH VAGREL_HARMS_HOST
/* A host loads and unloads its plug-ins as it likes, for as long as it runs. */
#define VAGREL_RULE_NO_LEAKS \
  "load, call, unload any number of times without leaking windows, handles, threads or memory"
#define VAGREL_RULE_NO_LEAKS_STRENGTH VAGREL_HARMS_HOST
/* A host may refuse appends, and may call with a null record (there is no model to add to then):
   neither brings the plug-in down. */
#define VAGREL_RULE_SURVIVE_REFUSALS_AND_NULL_RECORD \
  "a host that refuses appends (the count stays) and a null record are survived"
#define VAGREL_RULE_SURVIVE_REFUSALS_AND_NULL_RECORD_STRENGTH VAGREL_HARMS_HOST
/* The host keeps its undo and its document's state by the result. */
#define VAGREL_RULE_RESULT_TELLS_CHANGE                                                     \
  "the result is true when the host carried out an append, and false on a call that asked " \
  "the host for nothing (a cancel)"
#define VAGREL_RULE_RESULT_TELLS_CHANGE_STRENGTH VAGREL_HARMS_HOST
/* Best kept as well: true after the host refused every append, or false after it added more
   than it was asked for, harms no correct host, but does not tell it the truth. */
#define VAGREL_RULE_RESULT_EXACTLY_WHEN_CHANGED "the result is true exactly when the model changed"
#define VAGREL_RULE_RESULT_EXACTLY_WHEN_CHANGED_STRENGTH VAGREL_GOOD_PRACTICE

#if defined(_WIN32) && !defined(_WIN64)
/* The byte offsets every 32-bit host and plug-in of the contract are built with. */
VAGREL_STATIC_CHECK(pointers_are_4_bytes, sizeof(void*) == 4);
VAGREL_STATIC_CHECK(vertexList_at_byte_36, offsetof(HostInterface, vertexList) == 36);
VAGREL_STATIC_CHECK(referenceLength_at_byte_104, offsetof(HostInterface, referenceLength) == 104);
VAGREL_STATIC_CHECK(cursorX_at_byte_108, offsetof(HostInterface, cursorX) == 108);
VAGREL_STATIC_CHECK(cursorZ_at_byte_116, offsetof(HostInterface, cursorZ) == 116);
VAGREL_STATIC_CHECK(appendVertex_at_byte_396, offsetof(HostInterface, appendVertex) == 396);
VAGREL_STATIC_CHECK(appendEdge_at_byte_400, offsetof(HostInterface, appendEdge) == 400);
VAGREL_STATIC_CHECK(reserveVertices_at_byte_412, offsetof(HostInterface, reserveVertices) == 412);
VAGREL_STATIC_CHECK(reserveEdges_at_byte_416, offsetof(HostInterface, reserveEdges) == 416);
VAGREL_STATIC_CHECK(notifyModelChanged_at_byte_424,
                    offsetof(HostInterface, notifyModelChanged) == 424);
#endif

#endif /* VAGREL_HOST_CONTRACT_H */
