// Drives the plug-in's dialog the way a user does, from a thread of its own: finds the
// "Make Random Path" window among the host thread's windows, and posts keys and characters to
// whichever control has the keyboard focus, so that the dialog manager handles Tab, Enter and
// Escape. It reads the fields' texts as shown on screen and nothing of the plug-in's state.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DriverStep {
  enum class Kind { typeField, key, readTexts, closeRequest, action };
  Kind kind;
  std::string text;  // typeField: replaces the focused field's text, then Tab to the next control
  UINT key = 0;      // key: pressed and released on the focused control
  std::function<std::string(HWND dialog)> action;  // returns an error, empty when fine
};

namespace steps {
DriverStep typeField(std::string text);
DriverStep key(UINT virtualKey);
DriverStep readTexts();
DriverStep closeRequest();
DriverStep action(std::function<std::string(HWND dialog)> run);
// The four texts typed field by field, then the focus on OK, the texts read back, and Enter:
// on the OK button, or (inField) after Tab past Cancel back into field 101.
std::vector<DriverStep> typeAndConfirm(const std::array<std::string, 4>& texts, bool inField = false);
}  // namespace steps

struct DriverReport {
  bool dialogSeen = false;
  HWND owner = nullptr;
  bool focusStartedInVertexField = false;
  std::array<std::string, 4> initialTexts;
  bool textsRead = false;
  std::array<std::string, 4> texts;  // as the fields showed them when read
  std::string error;
};

class DialogDriver {
 public:
  explicit DialogDriver(DWORD hostThreadId);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Before the call: what to do once the dialog is open (nothing: just watch for one).
  void arm(std::vector<DriverStep> plan);
  // After the call has returned.
  DriverReport finish();

 private:
  void run();
  void drive();
  HWND findDialog() const;
  HWND focus() const;
  bool waitForFocusChange(HWND from) const;
  std::string readField(HWND dialog, int id) const;

  DWORD hostThreadId_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool done_ = true;
  bool quit_ = false;
  std::atomic<bool> callReturned_{false};
  std::vector<DriverStep> plan_;
  DriverReport report_;
  std::thread thread_;
};

extern const int fieldIds[4];
