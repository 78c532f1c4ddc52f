/*
 * Copies the name, cut to fit MAX_PATH, beside the instance handle.
 */
#include "ui/module.h"

TModule::TModule(const char* name, HINSTANCE instance) : name_{}, instance_(instance) {
  if (name != nullptr) lstrcpynA(name_, name, static_cast<int>(sizeof name_));
}

TModule::~TModule() = default;
