/*
 * Writes an OBJ comment line with the counts, one v line per vertex position and one l line per
 * edge, shifting each 0-based index up by one.
 */
#include "host/reference/obj_file.h"

#include "host/reference/block_writer.h"

#include <cstdint>
#include <ostream>

void writeObj(std::ostream& stream, const HostModel& model) {
  BlockWriter out(stream);
  out << "# " << model.vertexCount << " vertices, " << model.edgeCount << " edges\n";
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const ModelPosition p = model.position(i);
    out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
  }
  for (const ModelEdge& edge : model.edges()) {
    // Widening comes first, so an index of INT32_MAX becomes INT32_MAX + 1 instead of overflowing.
    out << "l " << std::int64_t{edge.first} + 1 << ' ' << std::int64_t{edge.second} + 1 << '\n';
  }
}
