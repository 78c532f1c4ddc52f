// A module object: a name and the instance handle whose resources it stands for.
#pragma once

#include <windows.h>

class TModule {
 public:
  TModule(const char* name, HINSTANCE instance);
  // Releases the object only: the module was loaded by someone else and stays loaded.
  virtual ~TModule();

  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const char* GetName() const { return name_; }
  HINSTANCE GetHandle() const { return instance_; }

 private:
  char name_[MAX_PATH];
  HINSTANCE instance_;
};
