// The reference host's document: the model with its history, the plug-in, and each call made to
// it with what came of it. The window shows the document and edits it; the headless run drives
// the same document without a user. Nothing here draws or asks anything.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/plugin_library.h"
#include "host/reference/host_model.h"

class HostDocument {
 public:
  enum class Change {
    contents,    // vertices or edges came or went; the views fit the model again
    duringCall,  // the plug-in reported its change from inside the call
    cursor,      // the 3D cursor moved; the model's picture stays
    settings,    // the reference length, which the grid shows
    state,       // history, saved state or the last call's summary; the contents stayed
  };

  // `plugin` may be null; `pluginProblem` then says why.
  HostDocument(std::unique_ptr<PluginLibrary> plugin, std::wstring pluginProblem);
  HostDocument(const HostDocument&) = delete;
  HostDocument& operator=(const HostDocument&) = delete;

  HostModel& model() { return model_; }
  const HostModel& model() const { return model_; }
  const PluginLibrary* plugin() const { return plugin_.get(); }
  const std::wstring& pluginProblem() const { return pluginProblem_; }

  // The view that shows the document hears of every change, on the calling thread.
  std::function<void(Change)> changed;

  // Calls the plug-in once, on this thread, with `owner` as its dialog's owner; the change it
  // makes becomes one undo step. With `clockSecond` the plug-in's clock shows that second, so
  // that a path made then is made again. The result has every part but the dialog's.
  PluginCall makeRandomPath(HWND owner, std::optional<std::int64_t> clockSecond = {});
  bool inPluginCall() const { return inPluginCall_; }

  // Each false when there was nothing to do or a call is under way; undo and redo throw
  // std::bad_alloc when the host has no memory for the step, and leave the model as it was.
  bool undo();
  bool redo();
  bool clear();  // one undo step
  // Writes the model as Wavefront OBJ; a successful write makes it count as saved. Empty, or
  // why the file could not be written. `stop` as for OutputFile.
  std::wstring saveObj(const std::wstring& path, const std::atomic<bool>* stop = nullptr);
  // The same in two halves, for a caller that has the file written on another thread while
  // the model stays as it is: the writing, which only reads the model, and then, on the
  // document's thread once the file is written, the model counting as saved.
  std::wstring writeObjFile(const std::wstring& path,
                            const std::atomic<bool>* stop = nullptr) const;
  void markSaved();
  void setReferenceLength(double length);
  void setCursor(ModelPosition cursor);

  // The second the plug-in last read of its clock, offered for a replay.
  std::optional<std::int64_t> lastSecondRead() const { return lastSecondRead_; }
  // One line on what the last step did ("Last path: 10 vertices, 9 edges").
  const std::wstring& lastStep() const { return lastStep_; }

 private:
  bool stepThroughHistory(bool (HostModel::*step)(), const wchar_t* done, const wchar_t* nothing);
  void tell(Change change) {
    if (changed) changed(change);
  }

  HostModel model_;
  std::unique_ptr<PluginLibrary> plugin_;
  std::wstring pluginProblem_;
  bool inPluginCall_ = false;
  std::optional<std::int64_t> lastSecondRead_;
  std::wstring lastStep_;
};

// The second that made a path, as far as the host can tell from the call: the one the plug-in
// read of its clock when it read it once, or the one the host showed it.
std::optional<std::int64_t> pathSecond(const PluginCall& call);

// The host's own words for a call it could not hold in memory ("the host had memory for 8388608
// of 9999999 vertices"): never the plug-in's fault.
std::wstring memoryShortfall(const PluginCall& call);

// A line of the host's, as a sentence for a message box: its first letter upper case, a full stop.
std::wstring asSentence(std::wstring line);

std::wstring describeBounds(const ModelBounds& bounds);
std::wstring positionText(ModelPosition position);
