// The user's part in a headless run: every window the plug-in's call shows answered as a user
// answers it at the keyboard. The texts given are typed over their fields as a user types them
// (in Vagrel's "Make Random Path" dialog by Tab from field to field, in another window after a
// click into the field), a picture of the first window is taken if asked, then Enter confirms
// (Escape cancels, with --cancel). A character a field refuses ends the run with why.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/common/dialog_driver.h"
#include "host/reference/host_arguments.h"

class HeadlessUser {
 public:
  // `owner` is the window Vagrel's dialog must belong to.
  HeadlessUser(HWND owner, const HeadlessOptions& options) : owner_(owner), options_(options) {}

  // Answers one window, on the driver's thread (a DialogScript).
  void answer(DialogUser& user);

  // The texts Vagrel's "Make Random Path" dialog showed when it was answered; none when the
  // call showed no such dialog, and the plug-in is then not held to Vagrel's behaviour.
  const std::optional<std::array<std::string, 4>>& vagrelTexts() const { return vagrelTexts_; }
  // Reported, but the run goes on.
  const std::string& note() const { return note_; }
  // Once the call has returned: empty when every text given was typed into its field;
  // otherwise why one was not, with the fields the windows had.
  std::string untypedProblem() const;
  // The user's part ended because a text was given for a control that takes none.
  bool argumentWrong() const { return argumentWrong_; }

 private:
  void typeIntoVagrelDialog(DialogUser& user);
  void typeIntoWindow(DialogUser& user);
  void takePicture(DialogUser& user);

  HWND owner_;
  const HeadlessOptions& options_;
  std::optional<std::array<std::string, 4>> vagrelTexts_;
  std::vector<int> typedIds_;  // the controls typed into, in any window
  // Each window answered, with the text fields it had: "\"Square at Cursor\" (text field 101,
  // \"Side\")".
  std::vector<std::string> windowsSeen_;
  bool pictureTaken_ = false;
  bool argumentWrong_ = false;
  std::string note_;
};
