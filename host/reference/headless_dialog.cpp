#include "host/reference/headless_dialog.h"

#include <chrono>

#include "host/common/text.h"
#include "host/reference/window_capture.h"

namespace {

const std::array<const char*, 4> fieldNames{"vertex count", "R/L ratio", "F/B ratio", "U/D ratio"};
// What each field takes, in the words a refusal is reported with.
constexpr char ratioRule[] =
    "takes as many characters as fit its width: 8 digits, more when some are narrow (a point, a "
    "minus sign), fewer when wide";
const std::array<const char*, 4> fieldRules{
    "takes digits only, as many as fit its width: 7, so 9999999 is the largest count", ratioRule,
    ratioRule, ratioRule};
constexpr DWORD paintLookMilliseconds = 20;

BOOL CALLBACK childNeedsPaint(HWND child, LPARAM found) {
  if (GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

bool needsPaint(HWND window) {
  bool found = GetUpdateRect(window, nullptr, FALSE) != FALSE;
  EnumChildWindows(window, &childNeedsPaint, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Empty when the picture of the dialog, painted whole, is saved; otherwise why not.
std::string pictureOfDialog(HWND dialog, const HeadlessOptions& options) {
  // The host's thread paints the dialog when its queue runs dry.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (needsPaint(dialog) && std::chrono::steady_clock::now() < until)
    Sleep(paintLookMilliseconds);
  if (needsPaint(dialog)) return "the dialog was not painted in time";
  return narrow(saveWindowPng(dialog, widen(options.dialogScreenshot)));
}

}  // namespace

DialogAnswer answerParameterDialog(DialogUser& user, HWND owner, const HeadlessOptions& options) {
  if (user.owner() != owner) user.giveUp("the dialog is not owned by the host window");
  const std::array<const std::optional<std::string>*, 4> values{
      &options.vertexText, &options.ratioTexts[0], &options.ratioTexts[1], &options.ratioTexts[2]};
  for (std::size_t i = 0; i < parameterFieldIds.size(); ++i) {
    if (i > 0) user.press(VK_TAB);
    user.expectFocus(parameterFieldIds[i]);
    if (!*values[i]) continue;
    const std::string& value = **values[i];
    const Typed typed = user.typeOver(value);
    if (!typed.refused.empty()) {
      user.giveUp("the " + std::string(fieldNames[i]) + " field refused \"" + typed.refused +
                  "\" of \"" + value + "\": it " + fieldRules[i] + " (it shows \"" + typed.shown +
                  "\")");
    }
  }
  DialogAnswer answer;
  answer.confirmed = user.parameterTexts();
  if (!options.dialogScreenshot.empty()) {
    if (const std::string problem = pictureOfDialog(user.dialog(), options); !problem.empty()) {
      answer.note =
          "the dialog screenshot " + options.dialogScreenshot + " was not written: " + problem;
    }
  }
  user.press(VK_RETURN);
  return answer;
}
