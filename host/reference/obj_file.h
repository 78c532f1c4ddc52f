// Wavefront OBJ for vertices and edges: `v x y z` per vertex and `l a b` per edge, with
// 1-based indices, which common modellers read as a polyline model.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/reference/host_model.h"

void writeObj(std::ostream& out, const HostModel& model);

struct ObjModel {
  std::vector<ModelPosition> positions;
  std::vector<ModelEdge> edges;  // 0-based
};

struct ObjReadResult {
  std::optional<ObjModel> model;
  std::string error;  // with the line number, when `model` is empty
};

// Reads what `writeObj` writes, and the common variants of it: comments, blank lines, `l` with
// more than two indices (a polyline), negative (relative) indices. Other statements are
// skipped; vertex coordinates must be whole numbers that fit 32 bits.
ObjReadResult readObj(std::istream& in);
