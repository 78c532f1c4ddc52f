#include "ui/module.h"

TModule::TModule(const char* name, HINSTANCE instance)
    : name_(name != nullptr ? name : ""), instance_(instance) {}

TModule::~TModule() = default;
