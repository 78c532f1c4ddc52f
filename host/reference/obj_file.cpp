#include "host/reference/obj_file.h"

#include "host/reference/block_writer.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

void writeObj(std::ostream& stream, const HostModel& model) {
  BlockWriter out(stream);
  out << "# " << std::int64_t{model.vertexCount} << " vertices, " << std::int64_t{model.edgeCount}
      << " edges\n";
  for (std::int32_t i = 0; i < model.vertexCount; ++i) {
    const ModelPosition p = model.position(i);
    out << "v " << std::int64_t{p.x} << ' ' << std::int64_t{p.y} << ' ' << std::int64_t{p.z}
        << '\n';
  }
  for (const ModelEdge& edge : model.edges()) {
    out << "l " << std::int64_t{edge.first} + 1 << ' ' << std::int64_t{edge.second} + 1 << '\n';
  }
}

namespace {

std::optional<std::int32_t> wholeCoordinate(const std::string& word) {
  std::istringstream in(word);
  double value = 0;
  if (!(in >> value) || !(in >> std::ws).eof() || !std::isfinite(value)) return std::nullopt;
  if (value != std::trunc(value) || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// An `l` index is 1-based, or counts back from the last vertex read when negative; anything
// after a slash (a texture index) is ignored.
std::optional<std::int32_t> vertexIndex(const std::string& word, std::size_t verticesSoFar) {
  std::istringstream in(word.substr(0, word.find('/')));
  long long index = 0;
  if (!(in >> index) || !in.eof() || index == 0) return std::nullopt;
  const long long zeroBased = index > 0 ? index - 1 : static_cast<long long>(verticesSoFar) + index;
  if (zeroBased < 0 || zeroBased >= static_cast<long long>(verticesSoFar)) return std::nullopt;
  return static_cast<std::int32_t>(zeroBased);
}

}  // namespace

ObjReadResult readObj(std::istream& in) {
  ObjModel model;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto fail = [number](const std::string& what) {
      return ObjReadResult{std::nullopt, "line " + std::to_string(number) + ": " + what};
    };
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "v") {
      std::string x, y, z;
      if (!(words >> x >> y >> z)) return fail("a vertex needs three coordinates");
      const auto px = wholeCoordinate(x), py = wholeCoordinate(y), pz = wholeCoordinate(z);
      if (!px || !py || !pz) return fail("a coordinate is not a whole 32-bit number");
      model.positions.push_back({*px, *py, *pz});
    } else if (keyword == "l") {
      std::vector<std::int32_t> chain;
      for (std::string word; words >> word;) {
        const auto index = vertexIndex(word, model.positions.size());
        if (!index) return fail("'" + word + "' names no vertex read so far");
        chain.push_back(*index);
      }
      if (chain.size() < 2) return fail("a line needs at least two vertices");
      for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        model.edges.push_back({chain[i], chain[i + 1]});
    }
  }
  if (in.bad()) return {std::nullopt, "the file could not be read"};
  return {std::move(model), {}};
}
