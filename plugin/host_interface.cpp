/*
 * Defines the process-wide pointer to the current call's host record, null at load.
 */
#include "plugin/host_interface.h"

HostInterface* hostInterface = nullptr;
