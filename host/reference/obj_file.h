// Wavefront OBJ for vertices and edges: `v x y z` per vertex and `l a b` per edge, with
// 1-based indices, which common modellers read as a polyline model.
#pragma once

#include <iosfwd>

#include "host/reference/host_model.h"

void writeObj(std::ostream& out, const HostModel& model);
