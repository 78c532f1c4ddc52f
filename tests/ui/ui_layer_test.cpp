// Our user-interface layer on its own, with dialog templates of the test's resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/fixtures/plugin_host.h"
#include "ui/dialog.h"
#include "ui/edit.h"
#include "ui/module.h"
#include "ui/window.h"

namespace {

constexpr int layerDialog = 10;
constexpr int layerDialogWithout202 = 11;
const char* const layerTitle = "Layer Test";

LRESULT CALLBACK ownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class TopWindow {
 public:
  TopWindow() {
    static const bool registered = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = ownProcedure;
      windowClass.hInstance = GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "VagrelLayerTest";
      return RegisterClassA(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    handle_ = CreateWindowExA(0, "VagrelLayerTest", "layer test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              100, 100, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~TopWindow() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
  }
  TopWindow(const TopWindow&) = delete;
  TopWindow& operator=(const TopWindow&) = delete;
  HWND get() const { return handle_; }

 private:
  HWND handle_ = nullptr;
};

WNDPROC procedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

// A child object that counts its deletions.
class CountingWindow : public TWindow {
 public:
  CountingWindow(TWindow* parent, int& deletions) : TWindow(parent, nullptr), deletions_(deletions) {}
  ~CountingWindow() override { ++deletions_; }

 private:
  int& deletions_;
};

TEST(UiLayer, DeletingAModuleObjectLeavesTheLibraryLoaded) {
  HMODULE library = LoadLibraryA("vagrel.dll");
  ASSERT_NE(library, nullptr);
  auto* module = new TModule("winmod.exe", library);
  EXPECT_EQ(module->GetHandle(), library);
  EXPECT_STREQ(module->GetName(), "winmod.exe");
  delete module;
  EXPECT_EQ(GetModuleHandleA("vagrel.dll"), library);
  EXPECT_NE(FindResourceA(library, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(5)), nullptr);
  FreeLibrary(library);
}

TEST(UiLayer, AliasStandsForAWindowWithoutTakingItOver) {
  TopWindow window;
  TModule module("test", GetModuleHandleA(nullptr));
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), nullptr);

  auto* alias = new TWindow(window.get(), &module);
  EXPECT_TRUE(alias->IsAlias());
  EXPECT_EQ(alias->GetHandle(), window.get());
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), alias);
  EXPECT_EQ(GetWindowPtr(window.get(), &module), alias);
  TModule other("other", GetModuleHandleA(nullptr));
  EXPECT_EQ(GetWindowPtr(window.get(), &other), nullptr);
  EXPECT_EQ(procedureOf(window.get()), ownProcedure);

  delete alias;
  EXPECT_TRUE(IsWindow(window.get()));
  EXPECT_TRUE(IsWindowEnabled(window.get()));
  EXPECT_EQ(procedureOf(window.get()), ownProcedure);
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), nullptr);
}

TEST(UiLayer, DeletingAWindowObjectDeletesEachChildOnce) {
  TopWindow window;
  TModule module("test", GetModuleHandleA(nullptr));
  int directChild = 0, dialogChild = 0, deletedEarly = 0;
  auto* alias = new TWindow(window.get(), &module);
  new CountingWindow(alias, directChild);
  auto* dialog = new TDialog(alias, layerDialog, nullptr);
  EXPECT_EQ(dialog->GetModule(), &module) << "a child without a module takes its parent's";
  new CountingWindow(dialog, dialogChild);
  auto* early = new CountingWindow(alias, deletedEarly);
  delete early;  // leaves its parent's list as it goes
  EXPECT_EQ(deletedEarly, 1);

  delete alias;
  EXPECT_EQ(directChild, 1);
  EXPECT_EQ(dialogChild, 1);
  EXPECT_EQ(deletedEarly, 1);
  EXPECT_TRUE(IsWindow(window.get()));
}

struct TwoFields {
  char first[8];
  char second[8];
};

struct TransferCase {
  const char* name;
  std::function<void(DialogSession&)> end;
  int result;
  TwoFields after;
};

// The edits are made in the order 202, 201: the transfer follows creation order, not the
// template's.
TEST(UiLayer, DialogTransfersFieldsInCreationOrderInAtStartAndOutOnOkOnly) {
  const TransferCase cases[] = {
      {"OK", [](DialogSession& s) { s.clickButton(IDOK); }, IDOK, {"xyz", "defghij"}},
      {"Enter", [](DialogSession& s) { s.pressKey(VK_RETURN); }, IDOK, {"xyz", "defghij"}},
      {"Cancel", [](DialogSession& s) { s.clickButton(IDCANCEL); }, IDCANCEL, {"abc", "defghij"}},
      {"Escape", [](DialogSession& s) { s.pressKey(VK_ESCAPE); }, IDCANCEL, {"abc", "defghij"}},
      {"close", [](DialogSession& s) { s.requestClose(); }, IDCANCEL, {"abc", "defghij"}},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    TopWindow window;
    TModule module("test", GetModuleHandleA(nullptr));
    auto alias = std::make_unique<TWindow>(window.get(), &module);
    auto* dialog = new TDialog(alias.get(), layerDialog, &module);
    TwoFields fields = {"abc", "defghij"};
    dialog->SetTransferBuffer(&fields);
    for (int id : {202, 201}) {
      auto* edit = new TEdit(dialog, id, sizeof fields.first);
      edit->EnableTransfer();
    }
    DialogScript script;
    script.title = layerTitle;
    script.steps.push_back([&](DialogSession& s) {
      EXPECT_EQ(s.fieldText(202), "abc");
      EXPECT_EQ(s.fieldText(201), "defghij");
      EXPECT_EQ(SendDlgItemMessageA(s.dialog(), 202, EM_GETLIMITTEXT, 0, 0), 7);
      EXPECT_EQ(s.owner(), window.get());
      EXPECT_EQ(s.focusedId(), 201);
    });
    script.steps.push_back([](DialogSession& s) { s.pressKey(VK_TAB); });
    script.steps.push_back([](DialogSession& s) { s.type("xyz"); });
    script.steps.push_back(c.end);

    int result = 0;
    const DriveOutcome outcome = driveDialog(script, window.get(), [&] { result = dialog->Execute(); });

    EXPECT_EQ(outcome.stepsRun, script.steps.size());
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(fields.first, c.after.first);
    EXPECT_STREQ(fields.second, c.after.second);
    EXPECT_TRUE(IsWindowEnabled(window.get()));
  }
}

TEST(UiLayer, DialogThatCannotBeMadeRaisesAnError) {
  TopWindow window;
  HWND gone = CreateWindowExA(0, "VagrelLayerTest", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(gone);
  TModule module("test", GetModuleHandleA(nullptr));
  struct FailureCase {
    const char* name;
    HWND owner;
    TModule* module;
    int templateId;
  };
  const FailureCase cases[] = {
      {"template missing", window.get(), &module, 99},
      {"control missing", window.get(), &module, layerDialogWithout202},
      {"no module", window.get(), nullptr, layerDialog},
      {"owner gone", gone, &module, layerDialog},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto alias = std::make_unique<TWindow>(c.owner, c.module);
    auto* dialog = new TDialog(alias.get(), c.templateId, c.module);
    char fields[32] = "a";
    dialog->SetTransferBuffer(fields);
    for (int id : {201, 202}) new TEdit(dialog, id, 16);

    DialogScript script;
    script.title = layerTitle;
    script.expectDialog = false;
    int result = 0;
    const DriveOutcome outcome = driveDialog(script, c.owner, [&] { result = dialog->Execute(); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(outcome.dialogsSeen, 0);
    EXPECT_EQ(openDialogCount(layerTitle), 0);
    EXPECT_TRUE(IsWindowEnabled(window.get()));
  }
}

}  // namespace
