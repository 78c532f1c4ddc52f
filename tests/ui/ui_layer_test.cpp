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

// Template ids in the test's resources; the second is the one the "control missing" case uses.
constexpr int layerDialog = 10;
constexpr int layerDialogWithout202 = 11;
const wchar_t* const layerTitle = L"Layer Test";

// Comparing a window's procedure with this one shows whether the layer replaced it.
LRESULT CALLBACK ownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class TopWindow {
 public:
  TopWindow() {
    // Registered once per process by the static initializer; each construction re-checks the
    // stored result.
    static const bool registered = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = ownProcedure;
      windowClass.hInstance = GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "VagrelLayerTest";
      return RegisterClassA(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    handle_ =
        CreateWindowExA(0, "VagrelLayerTest", "layer test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                        100, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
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
  // No module is passed; deletions_ refers to the test's counter, which must outlive the object.
  CountingWindow(TWindow* parent, int& deletions)
      : TWindow(parent, nullptr), deletions_(deletions) {}
  ~CountingWindow() override { ++deletions_; }

 private:
  int& deletions_;
};

// Deleting the module object must leave the library mapped and its resources reachable; the
// FreeLibrary at the end drops the one reference the test took.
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
  // Nothing is found before the alias exists, so the later results come from the alias alone.
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), nullptr);

  auto* alias = new TWindow(window.get(), &module);
  EXPECT_EQ(alias->GetHandle(), window.get());
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), alias);
  EXPECT_EQ(GetWindowPtr(window.get(), &module), alias);
  TModule other("other", GetModuleHandleA(nullptr));
  // A second module object with the same instance handle does not match, so the lookup goes by
  // module object, not by handle.
  EXPECT_EQ(GetWindowPtr(window.get(), &other), nullptr);
  EXPECT_EQ(procedureOf(window.get()), ownProcedure);

  // The real window must stay alive, enabled and on its own procedure, and the lookup must forget
  // it.
  delete alias;
  EXPECT_TRUE(IsWindow(window.get()));
  EXPECT_TRUE(IsWindowEnabled(window.get()));
  EXPECT_EQ(procedureOf(window.get()), ownProcedure);
  EXPECT_EQ(GetWindowPtr(window.get(), nullptr), nullptr);
}

// Deleting the alias reaches the dialog and, through it, the dialog's child; each counter must end
// at exactly 1.
TEST(UiLayer, DeletingAWindowObjectDeletesEachChildOnce) {
  TopWindow window;
  TModule module("test", GetModuleHandleA(nullptr));
  int directChild = 0, dialogChild = 0, deletedEarly = 0;
  auto* alias = new TWindow(window.get(), &module);
  new CountingWindow(alias, directChild);
  auto* dialog = new TDialog(alias, layerDialog, nullptr);
  EXPECT_EQ(dialog->GetModule(), &module) << "a child without a module takes its parent's";
  new CountingWindow(dialog, dialogChild);
  // Its counter staying at 1 after the alias goes shows it left the parent's list and was not
  // deleted twice.
  auto* early = new CountingWindow(alias, deletedEarly);
  delete early;  // leaves its parent's list as it goes
  EXPECT_EQ(deletedEarly, 1);

  delete alias;
  EXPECT_EQ(directChild, 1);
  EXPECT_EQ(dialogChild, 1);
  EXPECT_EQ(deletedEarly, 1);
  EXPECT_TRUE(IsWindow(window.get()));
}

// The dialog's transfer buffer: one 8-byte slot per edit, in creation order.
struct TwoFields {
  char first[8];
  char second[8];
};

struct TransferCase {
  const char* name;
  std::function<void(DialogUser&)> end;
  int result;
  TwoFields after;
};

// The edits are made in the order 202, 201: the transfer follows creation order, not the
// template's.
TEST(UiLayer, DialogTransfersFieldsInCreationOrderInAtStartAndOutOnOkOnly) {
  // OK and Enter end with IDOK and copy out; Cancel, Escape and close end with IDCANCEL and leave
  // the buffer untouched.
  const TransferCase cases[] = {
      {"OK", [](DialogUser& u) { u.click(IDOK); }, IDOK, {"xyz", "defghij"}},
      {"Enter", [](DialogUser& u) { u.press(VK_RETURN); }, IDOK, {"xyz", "defghij"}},
      {"Cancel", [](DialogUser& u) { u.click(IDCANCEL); }, IDCANCEL, {"abc", "defghij"}},
      {"Escape", [](DialogUser& u) { u.press(VK_ESCAPE); }, IDCANCEL, {"abc", "defghij"}},
      {"close", [](DialogUser& u) { u.requestClose(); }, IDCANCEL, {"abc", "defghij"}},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    TopWindow window;
    TModule module("test", GetModuleHandleA(nullptr));
    // Deleting the alias at the end of each pass deletes the dialog and its edits with it.
    auto alias = std::make_unique<TWindow>(window.get(), &module);
    auto* dialog = new TDialog(alias.get(), layerDialog, &module);
    TwoFields fields = {"abc", "defghij"};
    dialog->SetTransferBuffer(&fields);
    // Edit 202, made first, shows fields.first ("abc") and 201 shows fields.second ("defghij").
    for (int id : {202, 201}) {
      // A limit of sizeof fields.first = 8 leaves 7 characters and the terminator, the 7 that
      // EM_GETLIMITTEXT must report.
      auto* edit = new TEdit(dialog, id, sizeof fields.first);
      edit->EnableTransfer();
    }
    std::string first, second;
    LRESULT limit = 0;
    HWND owner = nullptr;
    int focused = 0;
    int result = 0;
    DialogDriver driver(layerTitle);
    const DialogRun run =
        driver.drive([&] { result = dialog->Execute(); },
                     [&](DialogUser& u) {
                       first = u.text(202);
                       second = u.text(201);
                       limit = SendDlgItemMessageA(u.dialog(), 202, EM_GETLIMITTEXT, 0, 0);
                       owner = u.owner();
                       focused = u.focusedId();
                       // Focus starts on 201; after Tab, "xyz" replaces 202's "abc", which only
                       // the IDOK cases copy back into fields.first.
                       u.press(VK_TAB);
                       u.typeOver("xyz");
                       c.end(u);
                     });

    EXPECT_TRUE(run.dialogSeen);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(second, "defghij");
    EXPECT_EQ(limit, 7);
    EXPECT_EQ(owner, window.get());
    EXPECT_EQ(focused, 201);
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(fields.first, c.after.first);
    EXPECT_STREQ(fields.second, c.after.second);
    // The owner must be enabled again whichever way the dialog ended.
    EXPECT_TRUE(IsWindowEnabled(window.get()));
  }
}

TEST(UiLayer, DialogThatCannotBeMadeRaisesAnError) {
  TopWindow window;
  // Made and at once destroyed, so its handle no longer names a window: the "owner gone" case.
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
  // Each case must make Execute return -1 without a dialog appearing, staying open or leaving the
  // owner disabled.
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
    // 32 bytes cover the two 16-character slots.
    char fields[32] = "a";
    dialog->SetTransferBuffer(fields);
    for (int id : {201, 202}) new TEdit(dialog, id, 16);

    int result = 0;
    DialogDriver driver(layerTitle);
    const DialogRun run = driver.drive([&] { result = dialog->Execute(); }, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(run.dialogSeen);
    EXPECT_EQ(openDialogCount(layerTitle), 0);
    EXPECT_TRUE(IsWindowEnabled(window.get()));
  }
}

}  // namespace
