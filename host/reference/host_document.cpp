/*
 * Runs each edit of the document on its model and reports it. makeRandomPath wraps one plug-in
 * call between the model's beginChange and endChange, so the call becomes one undo step or none.
 * Undo, redo, clear, saving and the settings go straight to the model. Every edit ends by telling
 * the listener which kind of Change it was, and most also set the one-line summary the window
 * shows. While inPluginCall_ is set, makeRandomPath, undo, redo and clear refuse, so nothing
 * reaching the document during a call alters the model under it.
 */
#include "host/reference/host_document.h"

#include <cwctype>
#include <new>
#include <utility>

#include "host/common/clock_second.h"
#include "host/common/dialog_driver.h"
#include "host/common/text.h"
#include "host/reference/model_host.h"
#include "host/reference/obj_file.h"
#include "host/reference/output_file.h"
#include "oracle/text_model.h"

namespace {

// The texts the user confirmed in the plug-in's "Make Random Path" dialog, read by the host's
// thread as the dialog goes away. A host that runs out of memory learns from the calls only how
// far the path came, not how far it was to go; the dialog tells it. One at a time, for the call.
class ParameterDialogWatch {
 public:
  // Hooks only the calling thread, for as long as the watch lives. The static `watching` lets the
  // static hook reach this instance, which is why only one watch may exist at a time. If the hook
  // cannot be set, hook_ stays null and texts() stays empty.
  ParameterDialogWatch()
      : hook_(
            SetWindowsHookExW(WH_CBT, &ParameterDialogWatch::hook, nullptr, GetCurrentThreadId())) {
    watching = this;
  }
  ~ParameterDialogWatch() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    watching = nullptr;
  }
  ParameterDialogWatch(const ParameterDialogWatch&) = delete;
  ParameterDialogWatch& operator=(const ParameterDialogWatch&) = delete;

  // Empty unless a window with the dialog class and the parameter dialog's title was destroyed
  // while the watch stood. It is filled however that dialog was closed, so a cancelled call has
  // texts too.
  const std::optional<std::array<std::string, 4>>& texts() const { return texts_; }

 private:
  // Before the dialog is destroyed, while its fields still hold what the user left in them.
  static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_DESTROYWND the hook gets the dying window's handle in wParam, sent before the
    // window and its controls are gone.
    if (code == HCBT_DESTROYWND && watching != nullptr) {
      watching->look(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  void look(HWND window) {
    wchar_t title[64] = {}, className[16] = {};
    GetClassNameW(window, className, 16);
    InternalGetWindowText(window, title, 64);
    // "#32770" is the system dialog class. A title longer than the 64-character buffer is cut, so
    // it never matches and the window is ignored.
    if (std::wstring(className) != L"#32770" || std::wstring(title) != parameterDialogTitle) return;
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      wchar_t text[64] = {};
      // Reads the four fields in the order of parameterFieldIds; a field holding more than 63
      // characters is cut to that length.
      GetDlgItemTextW(window, parameterFieldIds[i], text, 64);
      texts[i] = narrow(text);
    }
    // Set only after all four fields are read; if the dialog is destroyed again during the watch,
    // the later texts replace the earlier ones.
    texts_ = texts;
  }

  static inline ParameterDialogWatch* watching = nullptr;
  HHOOK hook_;
  std::optional<std::array<std::string, 4>> texts_;
};

// Picks the singular only for exactly one: counted(1, L"vertex", L"vertices") gives "1 vertex",
// while 0 gives "0 vertices".
std::wstring counted(std::int64_t count, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(count) + L" " + (count == 1 ? one : many);
}

// The window's line on the last step.
std::wstring describeStep(const PluginCall& call, bool changed) {
  // Host memory trouble is reported before anything else, even on a confirmed call. Otherwise a
  // confirmed call that added 10 vertices and 9 edges reads "Last path: 10 vertices, 9 edges".
  const std::wstring added = counted(call.model.verticesAdded, L"vertex", L"vertices") + L", " +
                             counted(call.model.edgesAdded, L"edge", L"edges");
  if (call.hostOutOfMemory()) return L"Last path: " + added + L"; " + memoryShortfall(call);
  if (call.result)
    return changed ? L"Last path: " + added : L"Last call: confirmed, but nothing added";
  return changed ? L"Last call: cancelled, yet it added " + added
                 : L"Last call: cancelled, model unchanged";
}

}  // namespace

HostDocument::HostDocument(std::unique_ptr<PluginLibrary> plugin, std::wstring pluginProblem)
    : plugin_(std::move(plugin)), pluginProblem_(std::move(pluginProblem)) {}

PluginCall HostDocument::makeRandomPath(HWND owner, std::optional<std::int64_t> clockSecond) {
  // A call without a plug-in, or made from inside a running call, returns a default PluginCall and
  // leaves the model and history untouched.
  if (!plugin_ || inPluginCall_) return {};
  ModelChange change;
  change.verticesBefore = model_.vertexCount;
  change.edgesBefore = model_.edgeCount;
  // Opened before the call, so every vertex and edge the plug-in appends falls into the same
  // change.
  model_.beginChange();
  PluginCall call;
  {
    // The record lives exactly as long as the call: the plug-in keeps nothing of it.
    ModelHost host(model_, [this] { tell(Change::duringCall); });
    // Declared after `host` so the hook is removed before the record goes, both at the end of the
    // block.
    const ParameterDialogWatch watch;
    inPluginCall_ = true;
    PluginLibrary::CallOptions options;
    options.watchClock = true;
    options.clockSecond = clockSecond;
    call = plugin_->call(owner, host.record(), options);
    inPluginCall_ = false;
    // Copied while the watch is still alive; it is destroyed at the closing brace.
    call.confirmedTexts = watch.texts();
    // Only the last second read is kept; a call that read no second leaves the previous value for
    // a replay.
    if (!call.clock.read.empty()) lastSecondRead_ = call.clock.read.back();
    host.endCall(call.result);
    call.hostCalls = host.counts();
    change.failedAllocations = host.failedAllocations();
  }
  // Only growth is possible here, since clear, undo and redo all refuse while inPluginCall_ was
  // set.
  change.verticesAdded = model_.vertexCount - change.verticesBefore;
  change.edgesAdded = model_.edgeCount - change.edgesBefore;
  call.model = change;
  // A call that adds nothing leaves no empty undo step behind.
  const bool changed = model_.endChange(pathSecond(call));
  lastStep_ = describeStep(call, changed);
  // Listeners refit their views only on `contents`; a call that added nothing is just a state
  // change for the summary line.
  tell(changed ? Change::contents : Change::state);
  return call;
}

bool HostDocument::undo() {
  return stepThroughHistory(&HostModel::undo, L"Undone", L"Nothing to undo");
}

bool HostDocument::redo() {
  return stepThroughHistory(&HostModel::redo, L"Redone", L"Nothing to redo");
}

// Shared by undo and redo through a member pointer. If the step throws std::bad_alloc, the summary
// and listener are left as they were and the exception reaches the caller.
bool HostDocument::stepThroughHistory(bool (HostModel::*step)(), const wchar_t* done,
                                      const wchar_t* nothing) {
  if (inPluginCall_) return false;
  const bool stepped = (model_.*step)();
  lastStep_ = stepped ? done : nothing;
  tell(stepped ? Change::contents : Change::state);
  return stepped;
}

bool HostDocument::clear() {
  // Refuses during a call, and when the model is already empty; in both cases the summary line
  // keeps its old text.
  if (inPluginCall_ || !model_.clear()) return false;
  lastStep_ = L"Cleared; Undo brings the model back";
  tell(Change::contents);
  return true;
}

std::wstring HostDocument::saveObj(const std::wstring& path, const std::atomic<bool>* stop) {
  // The model counts as saved only when the write reported no problem.
  if (std::wstring problem = writeObjFile(path, stop); !problem.empty()) return problem;
  markSaved();
  return {};
}

std::wstring HostDocument::writeObjFile(const std::wstring& path,
                                        const std::atomic<bool>* stop) const {
  OutputFile file(path, stop);
  writeObj(file.stream(), model_);  // "\n" line ends on every system
  return file.close();
}

void HostDocument::markSaved() {
  model_.markSaved();
  tell(Change::state);
}

void HostDocument::setReferenceLength(double length) {
  model_.referenceLength = length;
  tell(Change::settings);
}

void HostDocument::setCursor(ModelPosition cursor) {
  model_.cursorX = cursor.x;
  model_.cursorY = cursor.y;
  model_.cursorZ = cursor.z;
  tell(Change::cursor);
}

// A second the host showed the plug-in wins. Otherwise a single watched read is taken; two or more
// reads give no second, since the host cannot tell which one made the path.
std::optional<std::int64_t> pathSecond(const PluginCall& call) {
  if (call.clock.shown) return call.clock.shown;
  if (call.clock.watched && call.clock.read.size() == 1) return call.clock.read.front();
  return std::nullopt;
}

std::wstring memoryShortfall(const PluginCall& call) {
  std::optional<std::int32_t> asked;
  if (call.confirmedTexts) {
    const auto& t = *call.confirmedTexts;
    // The confirmed texts are converted back to the vertex total the user asked for, and a total
    // of one or less counts as one.
    const std::int32_t total = oracle::convertTexts(t[0], t[1], t[2], t[3], 0.0).vertexTotal;
    asked = total <= 1 ? 1 : total;
  }
  const std::int32_t added = call.model.verticesAdded;
  // Without the dialog's texts, or when the path got as far as asked, only the count added can be
  // named. For example, 8388608 added of 9999999 asked takes the second form.
  if (!asked || *asked <= added) {
    return L"the host ran out of memory after " + counted(added, L"vertex", L"vertices") +
           L", and the path stops there";
  }
  return L"the host had memory for " + std::to_wstring(added) + L" of " +
         counted(*asked, L"vertex", L"vertices") + L", and the path stops there";
}

std::wstring asSentence(std::wstring line) {
  // Only the first character is upper-cased; an empty line becomes just ".".
  if (!line.empty()) line[0] = static_cast<wchar_t>(std::towupper(line[0]));
  return line + L".";
}

std::wstring positionText(ModelPosition p) {
  return L"(" + std::to_wstring(p.x) + L", " + std::to_wstring(p.y) + L", " + std::to_wstring(p.z) +
         L")";
}

std::wstring describeBounds(const ModelBounds& bounds) {
  if (bounds.empty) return L"empty";
  return positionText(bounds.low) + L" to " + positionText(bounds.high);
}
