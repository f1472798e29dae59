/*
 * Checks the planar geometry behind routing: distances, nearest points, polygon tests, area
 * lookup, line simplification and heading angles. Most tests are tables of input and expected
 * answer run through one loop. The last one builds random areas and requires AreaIndex to answer
 * as the linear search in Utilities does, so that search is the reference and its own rules are
 * fixed by the tables before it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "data/DataManager.h"
#include <random>

#include "routing/AreaIndex.h"
#include "routing/DouglasPeucker.h"
#include "routing/GeoCoordinate.h"
#include "routing/GetAngle.h"
#include "routing/Utilities.h"

using glm::vec2;
using Velm::Data::Area;
using Velm::Routing::DouglasPeucker;
using Velm::Routing::GeoCoordinate;
using Velm::Routing::Point;
using Velm::Routing::Utilities;

// 3 and 4 give 5; the z values, 105 apart, do not count.
TEST(PointDistance, IsPlanar) { EXPECT_FLOAT_EQ(Point(0, 0, 5).distance(Point(3, 4, -100)), 5.0f); }

// A point exactly on an end is returned as it is, z included, while every other answer has z 0
// even though the segment lies at z 9. Clamping shows in (13, -4): the nearest point is the end
// (10, 0), 3 and 4 away, so the distance is 5.
TEST(NearestPointOnSegment, Cases) {
    const Point a(0, 0, 9), b(10, 0, 9);
    const struct {
        const char* name;
        Point p, a, b, expected;
        float distance;
    } cases[] = {
        {"on the start keeps its own z", Point(0, 0, 3), a, b, Point(0, 0, 3), 0},
        {"on the end keeps its own z", Point(10, 0, 4), a, b, Point(10, 0, 4), 0},
        {"projects inside", Point(4, 3, 1), a, b, Point(4, 0, 0), 3},
        {"clamps before the start", Point(-3, 4, 1), a, b, Point(0, 0, 0), 5},
        {"clamps past the end", Point(13, -4, 1), a, b, Point(10, 0, 0), 5},
        {"zero-length segment gives its start", Point(3, 4, 1), Point(0, 0, 2), Point(0, 0, 7), Point(0, 0, 0), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No distance can be -1, so the check also proves that the function wrote the result. The
        // distance pointer may be left out, as in the last call.
        float d = -1;
        EXPECT_EQ(GeoCoordinate::nearestPointToPointOnLineSegment(c.p, c.a, c.b, &d), c.expected);
        EXPECT_FLOAT_EQ(d, c.distance);
        EXPECT_EQ(GeoCoordinate::nearestPointToPointOnLineSegment(c.p, c.a, c.b), c.expected);
    }
}

TEST(PointInPolygon, SquareAndConcaveShapes) {
    const std::vector<vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // An L shape without its upper right part: (8, 8) is within the bounding box but outside the
    // outline, so a mere box test would fail here.
    const std::vector<vec2> ell{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    const struct {
        const std::vector<vec2>* polygon;
        vec2 p;
        bool inside;
    } cases[] = {
        {&square, {5, 5}, true}, {&square, {15, 5}, false}, {&square, {-1, -1}, false},
        {&ell, {2, 8}, true},    {&ell, {8, 2}, true},      {&ell, {8, 8}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utilities::isInsidePolygon(c.p, *c.polygon), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(Utilities::isInsidePolygon({0, 0}, {}));
}

namespace {
// Builds an area whose only name is "area" plus its id; areas without sub-areas can leave out the
// last argument.
Area area(int id, int mapId, std::vector<std::vector<int>> coordinates, std::vector<Area> subAreas = {}) {
    return Area(id, mapId, false, "", std::move(subAreas), {{1, "area " + std::to_string(id)}}, std::move(coordinates));
}
} // namespace

TEST(AreaLookup, OutermostWithTopLevelInnermostWithoutAndMapMustMatch) {
    // Terminal 1 has no outline of its own; its hall (map 3) does. Entries of
    // three numbers in an outline are ignored.
    const std::vector<Area> areas{
        area(9, 2, {{100, 100}, {110, 100}, {110, 110}, {100, 110}}),
        area(1, 0, {}, {area(11, 3, {{0, 0}, {50, 0, 7}, {50, 0}, {50, 50}, {0, 50}})}),
    };
    // The point (10, 10) lies in hall 11 on map 3. At top level the answer is its parent 1
    // whatever the map; otherwise it is 11, and only when map 3 is asked for.
    const struct {
        const char* name;
        vec2 p;
        bool topLevel;
        int mapId;
        int expectedId;
    } cases[] = {
        {"top level answers with the parent, ignoring the map", {10, 10}, true, 0, 1},
        {"innermost when the map matches", {10, 10}, false, 3, 11},
        {"innermost needs its map", {10, 10}, false, 2, 0},
        {"plain area by outline", {105, 105}, true, 0, 9},
        {"plain area on another map", {105, 105}, false, 5, 0},
        {"outside everything", {70, 70}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Area found = Utilities::findAreaByCoordinate(areas, c.p, c.topLevel, c.mapId);
        EXPECT_EQ(found.getId(), c.expectedId);
        if (c.expectedId == 0) {
            // Not found is a default Area with id 0 rather than an error, so callers have to test
            // the id.
            EXPECT_EQ(found.getMapId(), 0);
            EXPECT_TRUE(found.getName().empty());
            EXPECT_TRUE(found.getCoordinates().empty());
        }
    }
    // The same lookup runs over the data store's areas.
    auto* store = Velm::DataManager::getInstance();
    // The store is shared by the process, so its areas are put back after the lookup.
    const auto saved = store->areas;
    store->areas = areas;
    EXPECT_EQ(Utilities::getAreaByCoordinate({10, 10}, true, 0).getId(), 1);
    store->areas = saved;
}

TEST(AreaLookup, ImmigrationKeyName) {
    EXPECT_EQ(Utilities::getAreaNameByIMMAreaKeyname("dep@North"), "North");
    // The name is everything after the first @, so later ones stay in it; without an @ the result
    // is empty.
    EXPECT_EQ(Utilities::getAreaNameByIMMAreaKeyname("dep@North@2"), "North@2");
    EXPECT_EQ(Utilities::getAreaNameByIMMAreaKeyname("North"), "");
    EXPECT_EQ(Utilities::getAreaNameByIMMAreaKeyname(""), "");
}

TEST(DouglasPeuckerSimplify, Cases) {
    using Line = std::vector<vec2>;
    // A line is split at its farthest point only if that distance exceeds epsilon: 30 is over 9.8
    // and stays, 5 is not and goes. With two equal maxima of 20 the split is at (25, 20), and (75,
    // 20) is then about 12.9 from the line to (100, 0), so it stays too. At epsilon -1 even a
    // distance of 0 is enough.
    const struct {
        const char* name;
        Line in;
        float epsilon;
        Line out;
    } cases[] = {
        {"two points unchanged", {{0, 0}, {5, 5}}, 9.8f, {{0, 0}, {5, 5}}},
        {"collinear collapses", {{0, 0}, {10, 0}, {20, 0}}, 9.8f, {{0, 0}, {20, 0}}},
        {"far corner stays", {{0, 0}, {50, 30}, {100, 0}}, 9.8f, {{0, 0}, {50, 30}, {100, 0}}},
        {"near corner goes", {{0, 0}, {50, 5}, {100, 0}}, 9.8f, {{0, 0}, {100, 0}}},
        {"first of equal maxima splits",
         {{0, 0}, {25, 20}, {75, 20}, {100, 0}},
         9.8f,
         {{0, 0}, {25, 20}, {75, 20}, {100, 0}}},
        {"repeated start point is never the split", {{0, 0}, {0, 0}, {100, 0}}, 0.0f, {{0, 0}, {100, 0}}},
        {"negative epsilon keeps every point", {{0, 0}, {10, 0}, {20, 0}}, -1.0f, {{0, 0}, {10, 0}, {20, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DouglasPeucker::douglasPeucker(c.in, c.epsilon), c.out);
    }
    EXPECT_NEAR(DouglasPeucker::perpendicularDistance({5, 3}, {0, 0}, {10, 0}), 3.0f, 1e-5);
    // A point equal to the line's start has no defined distance. NaN fails every comparison, so
    // such a point is never chosen as the farthest.
    EXPECT_TRUE(std::isnan(DouglasPeucker::perpendicularDistance({0, 0}, {0, 0}, {10, 0})));
}

TEST(HeadingAngle, Quadrants) {
    // Angles are in radians and do not follow the range of atan2: (-1, -1) gives 5 * pi / 4 where
    // atan2 gives -3 * pi / 4, yet straight down is still -pi / 2. Two equal points have no
    // direction and give NaN.
    const struct {
        vec2 b;
        float angle;
    } cases[] = {{{1, 0}, 0.0f},
                 {{-1, 0}, float(M_PI)},
                 {{0, 1}, float(M_PI / 2)},
                 {{0, -1}, float(-M_PI / 2)},
                 {{-1, -1}, float(5 * M_PI / 4)}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Velm::Routing::GetAngle({0, 0}, c.b), c.angle) << c.b.x << "," << c.b.y;
    EXPECT_TRUE(std::isnan(Velm::Routing::GetAngle({2, 2}, {2, 2})));
}

TEST(AreaIndexAgreement, RandomAreasAnswerAsTheLinearLookup) {
    // The fixed seed repeats the same generator sequence on each run, so a mismatch can be
    // reproduced.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, 200);
    std::uniform_int_distribution<int> size(2, 60);
    std::uniform_int_distribution<int> mapPick(1, 3);
    auto outline = [&] {
        // A random star-ish polygon, sometimes with a stray 3-number entry.
        const int cx = coord(rng), cy = coord(rng), r = size(rng);
        std::vector<std::vector<int>> pts;
        const int n = 3 + static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) {
            const double a = 6.2831853 * k / n;
            // The radius varies between r / 2 and about r for each corner, which makes dents. r is
            // at least 2, so no radius is 0.
            const int rr = r / 2 + static_cast<int>(rng() % (r / 2 + 1));
            pts.push_back({cx + static_cast<int>(rr * std::cos(a)), cy + static_cast<int>(rr * std::sin(a))});
            if (rng() % 7 == 0) pts.push_back({cx, cy, 5});
        }
        return pts;
    };
    std::vector<Area> areas;
    for (int i = 0; i < 120; ++i) {
        if (i % 5 == 0) {
            std::vector<Area> subs;
            // Sub-area ids start at 1000 and parents end at 120, so a wrong choice between the two
            // shows in the id. Parents have no outline and can only be found through their
            // sub-areas.
            for (int k = 0; k < 3; ++k) subs.push_back(area(1000 + i * 10 + k, mapPick(rng), outline()));
            if (i % 10 == 0) subs.push_back(area(0, 1, outline())); // an id-0 sub-area never answers
            areas.push_back(area(i + 1, 0, {}, subs));
        } else if (i % 17 == 0) {
            areas.push_back(area(i + 1, 1, {{5, 5, 5}})); // no usable outline at all
        } else {
            areas.push_back(area(i + 1, mapPick(rng), outline()));
        }
    }
    const Velm::Routing::AreaIndex index(areas);
    std::uniform_real_distribution<float> where(-10.0f, 230.0f);
    for (int q = 0; q < 3000; ++q) {
        // Every third point has whole coordinates like the outlines, so it can fall on a corner or
        // an edge, where two ways of computing would differ first. The other points also reach
        // outside the areas.
        const vec2 p = q % 3 ? vec2(where(rng), where(rng)) : vec2(coord(rng), coord(rng)); // on vertices and edges too
        for (bool topLevel : {true, false}) {
            for (int mapId : {0, 1, 2}) {
                const Area linear = Utilities::findAreaByCoordinate(areas, p, topLevel, mapId);
                const Area indexed = index.findAreaByCoordinate(p, topLevel, mapId);
                // Areas overlap freely, so the index has to pick the same one of several hits, not
                // just any that contains the point.
                ASSERT_EQ(indexed.getId(), linear.getId())
                    << p.x << "," << p.y << " top " << topLevel << " map " << mapId;
                ASSERT_EQ(indexed.getMapId(), linear.getMapId());
            }
        }
    }
    // A NaN coordinate lies in no area, and the index has to answer that with id 0 too.
    EXPECT_EQ(index.findAreaByCoordinate(vec2(NAN, 5), true, 0).getId(), 0);
}
