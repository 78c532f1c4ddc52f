// The C plug-in's use of the contract's header, compiled as C++98: a host or plug-in in C++ of
// any standard takes the header as it is.
#include "tests/plugin/host_contract_test.c"
