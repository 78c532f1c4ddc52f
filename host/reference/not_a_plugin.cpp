// A well-formed 32-bit DLL with an export, but not the one a plug-in has.
extern "C" __declspec(dllexport) int notTheEntry() { return 0; }
