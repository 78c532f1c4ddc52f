// The one kind of failure the user-interface layer reports: a window or dialog that cannot be
// made or run. Callers above the layer decide what a failure means for them.
#pragma once

#include <stdexcept>

class TUiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
