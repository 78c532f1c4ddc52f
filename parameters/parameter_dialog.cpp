#include "parameters/parameter_dialog.h"

#include <windows.h>

#include "ui/allocation.h"

#include "parameters/parameter_texts.h"
#include "plugin/plugin_state.h"
#include "resources/resource_ids.h"
#include "ui/dialog.h"
#include "ui/edit.h"

namespace {
// The transfer fills the fields by position: these ids must follow the fields' order.
constexpr int editIds[] = {VAGREL_EDIT_VERTEX_TOTAL, VAGREL_EDIT_RATIO_X, VAGREL_EDIT_RATIO_Y,
                           VAGREL_EDIT_RATIO_Z};
constexpr unsigned fieldBytes = sizeof parameterTexts.vertexText;
}  // namespace

int runParameterDialog() {
  // Every object belongs to `parentAlias` from construction on and is deleted with it, also
  // when a later one cannot be made.
  auto* dialog = new (noThrow) TDialog(parentAlias, VAGREL_DIALOG_MAKE_RANDOM_PATH, pluginModule);
  if (dialog == nullptr) return dialogFailed;
  dialog->SetTransferBuffer(&parameterTexts);
  for (int id : editIds) {
    auto* edit = new (noThrow) TEdit(dialog, id, fieldBytes);
    if (edit == nullptr) return dialogFailed;
    edit->EnableTransfer();
  }
  resetParameterTexts();

  const int result = dialog->Execute();
  if (result == IDCANCEL || result == dialogFailed) return result;
  convertParameterTexts();
  return result;
}
