/*
 * These tests check that writeObj prints a HostModel as Wavefront OBJ text, with a count comment,
 * one "v" line per vertex and one-based "l" lines per edge. They also check that readObj reads
 * such text back and refuses input it cannot hold, giving an error that names the one-based line.
 */
#include "host/reference/obj_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/fixtures/obj_reader.h"

namespace {

// The position is set on the index just appended, which is vertexCount − 1.
void addVertex(HostModel& model, ModelPosition position) {
  model.appendVertex();
  model.setPosition(model.vertexCount - 1, position);
}

}  // namespace

TEST(ObjFile, WritesOneLinePerVertexAndOneBasedEdges) {
  HostModel model;
  addVertex(model, {0, 0, 0});
  addVertex(model, {33, 71, 0});
  addVertex(model, {37, -36, 5});
  model.appendEdge(0, 1);
  model.appendEdge(1, 2);
  std::ostringstream out;
  writeObj(out, model);
  EXPECT_EQ(out.str(),
            "# 3 vertices, 2 edges\n"
            "v 0 0 0\nv 33 71 0\nv 37 -36 5\n"
            "l 1 2\nl 2 3\n");
}

TEST(ObjFile, ASmallModelReadsBackAsWritten) {
  HostModel model;
  const ModelPosition positions[] = {
      {-2147483647 - 1, 2147483647, 0}, {5, -5, 12}, {100000, 0, -3}, {1, 1, 1}};
  for (const ModelPosition& p : positions) addVertex(model, p);
  model.appendEdge(0, 1);
  model.appendEdge(1, 2);
  // The edge 3→0 keeps its direction through the file.
  model.appendEdge(3, 0);
  std::stringstream file;
  writeObj(file, model);

  const ObjReadResult read = readObj(file);
  ASSERT_TRUE(read.model) << read.error;
  EXPECT_EQ(read.model->positions,
            std::vector<ModelPosition>(std::begin(positions), std::end(positions)));
  EXPECT_EQ(read.model->edges, model.edges());
}

TEST(ObjFile, ReadsTheCommonVariants) {
  std::istringstream file(
      "# a comment\n"
      "\n"
      "o path\n"
      "v 1 2 3\n"
      "v 4.0 5 6\n"
      "   v 7 8 9   \n"
      "vn 0 0 1\n"
      "l 1 2 3\n"
      "l -1 -3\n"
      "l 2/1 1/1\n"
      "f 1 2 3\n");
  const ObjReadResult read = readObj(file);
  ASSERT_TRUE(read.model) << read.error;
  EXPECT_EQ(read.model->positions, (std::vector<ModelPosition>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  // Traced: "l 1 2 3" gives 0–1 and 1–2. "l -1 -3" counts back from the three vertices read, so it
  // gives 2–0. "l 2/1 1/1" keeps only the part before each slash, so it gives 1–0. The o, vn and f
  // lines add nothing.
  EXPECT_EQ(read.model->edges, (std::vector<ModelEdge>{{0, 1}, {1, 2}, {2, 0}, {1, 0}}));
}

TEST(ObjFile, RefusesWhatItCannotRepresent) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 2147483648 is one past the largest 32-bit value. "-2" refers back past the single vertex read
  // so far.
  const Case cases[] = {
      {"v 1 2\n", "line 1: a vertex needs three coordinates"},
      {"v 1 2 3.5\n", "line 1: a coordinate is not a whole 32-bit number"},
      {"v 1 2 2147483648\n", "line 1: a coordinate is not a whole 32-bit number"},
      {"v 1 2 x\n", "line 1: a coordinate is not a whole 32-bit number"},
      {"v 0 0 0\nl 0 1\n", "line 2: '0' names no vertex read so far"},
      {"v 0 0 0\nv 1 1 1\nl 1 3\n", "line 3: '3' names no vertex read so far"},
      {"v 0 0 0\nl -2 1\n", "line 2: '-2' names no vertex read so far"},
      {"v 0 0 0\nl 1\n", "line 2: a line needs at least two vertices"},
  };
  for (const Case& c : cases) {
    std::istringstream file(c.text);
    const ObjReadResult read = readObj(file);
    EXPECT_FALSE(read.model) << c.text;
    EXPECT_EQ(read.error, c.error) << c.text;
  }
}
