// The drawing helper other suites build their venues with.
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "support/AsciiFloor.h"

using Velm::Testing::AsciiFloor;

namespace {
std::set<std::tuple<char, char, int>> legs(const AsciiFloor& floor) {
    // The inverse of the drawing's numbering: 1 to 26 are A to Z and 27 onwards are a to z.
    auto name = [](int id) { return static_cast<char>(id <= 26 ? 'A' + id - 1 : 'a' + id - 27); };
    std::set<std::tuple<char, char, int>> out;
    for (const auto& p : floor.paths())
        out.emplace(name(p.getStartNodeId()), name(p.getEndNodeId()), p.getPathTypeId());
    return out;
}
} // namespace

TEST(AsciiFloorDrawing, CorridorsArrowsAndExtraLegs) {
    // An arrow leaves only one direction: B to C, E to C and E to D. Plain strokes give a leg each
    // way.
    AsciiFloor floor(
        "A--B>-C\n"
        "|     ^\n"
        "D-<---E  x\n");
    floor.addFloor("F--G\n", 2);
    // The true makes the leg two-way, and setType changes both directions of A-D, as the expected
    // set shows.
    floor.connect('E', 'F', 6, 45.0, true).setType('A', 'D', 13);
    const std::set<std::tuple<char, char, int>> expected{{'A', 'B', 1}, {'B', 'A', 1},  {'B', 'C', 1},  {'E', 'C', 1},
                                                         {'E', 'D', 1}, {'A', 'D', 13}, {'D', 'A', 13}, {'F', 'G', 1},
                                                         {'G', 'F', 1}, {'E', 'F', 6},  {'F', 'E', 6}};
    EXPECT_EQ(legs(floor), expected); // node x has no corridor

    const auto nodes = floor.nodes();
    ASSERT_EQ(nodes.size(), 8u);
    // Nodes come in id order, so id - 1 is an index only while the letters in use have no gap. A
    // to G fill 1 to 7, and x with id 50 comes last.
    const auto& c = nodes[AsciiFloor::id('C') - 1];
    EXPECT_EQ(c.getId(), 3);
    EXPECT_EQ(c.getX(), 60.0f); // column 6, cell 10
    EXPECT_EQ(c.getY(), 0.0f);
    EXPECT_EQ(nodes[AsciiFloor::id('F') - 1].getMapId(), 2);
    EXPECT_EQ(nodes[AsciiFloor::id('A') - 1].getPaths().size(), 2u);

    const auto& ab = floor.paths()[floor.pathId('A', 'B') - 1];
    EXPECT_DOUBLE_EQ(ab.getDuration(), 3.0); // 30 units at 0.1 s per unit
    EXPECT_DOUBLE_EQ(ab.getDistance(), 3.0);
    // Path ids start at 1 and 0 means no such leg, so check for 0 before subtracting 1.
    EXPECT_EQ(floor.pathId('C', 'B'), 0);
    // A letter names one node, so drawing it twice is refused.
    EXPECT_THROW(AsciiFloor("A-A\n"), std::invalid_argument);
}
