/*
 * Writes the model's two counts, then each vertex's position in index order, then each edge's two
 * 0-based indices, all widened to 64 bits and gathered into blocks by one BlockWriter.
 */
#include "host/reference/model_dump.h"

#include <cstdint>

#include "host/reference/block_writer.h"

void writeModelDump(std::ostream& stream, const HostModel& model) {
  BlockWriter out(stream);
  out << "vertices " << std::int64_t{model.vertexCount} << "\nedges "
      << std::int64_t{model.edgeCount} << '\n';
  // The loop trusts vertexCount, so vertexList must hold at least that many entries.
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const HostVertex& v = model.vertexList[i];
    out << "vertex " << std::int64_t{v.positionX} << ' ' << std::int64_t{v.positionY} << ' '
        << std::int64_t{v.positionZ} << '\n';
  }
  for (const ModelEdge& e : model.edges())
    out << "edge " << std::int64_t{e.first} << ' ' << std::int64_t{e.second} << '\n';
}
