// The model's counts and positions as a text file, read straight from the host's memory and not
// through the OBJ writer, so that a test can hold the OBJ file against what the host really held:
// "vertices N", "edges M", then "vertex X Y Z" and "edge A B" lines (0-based).
#pragma once

#include <ostream>

#include "host/reference/host_model.h"

void writeModelDump(std::ostream& stream, const HostModel& model);
