// The destination progress state machine, fix by fix, without an engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HandRoute.h"
#include "engine/FixTracker.h"

namespace Velm::Engine {
namespace {

using Event = FixTracker::DestinationEvent;
using Routing::BaseEdge;
using Routing::Point;

// Checks the fix-by-fix decisions of FixTracker on small hand-built routes: progress to the
// destination, transits entered, held, skipped or left, snapping, rerouting and nearby promotions.
// The functions are called directly with plain values, and where they need the time it comes from
// a callable the test supplies. Where a decision depends on earlier fixes, the caller owns the
// state and passes it back in, so those tables are one ordered walk whose rows cannot be moved.
// The rows of the other tables stand alone.
constexpr auto W = BaseEdge::WALKWAY;
constexpr auto SEC = BaseEdge::SECURITY;

TEST(FixTrackerTest, ArrivingPassingAndTheTenSecondResetFollowTheFixes) {
    struct Fix {
        float remaining;
        bool onDestinationFloor;
        double now;
        Event event;
        // The step expected after the fix: 1 on the way, 2 arrived, 3 passed, and 1 again after
        // the reset.
        int step;
    };
    // Thresholds: arrived within 20 m, passed at 25 m or more after arriving.
    const std::vector<Fix> walk = {
        {60, true, 0, Event::None, 1},           {15, false, 1, Event::None, 1}, // close, but on another floor
        {15, true, 2, Event::Arrived, 2},        {22, true, 3, Event::None, 2}, // moving away starts the timer (at 3 s)
        {26, true, 4, Event::Passed, 3},         {40, true, 12, Event::None, 3}, // 9 s since the timer: not yet
        {40, true, 13.5, Event::PassedReset, 1}, {40, true, 30, Event::None, 1},
    };
    // One progress value is carried through the whole walk, so each row starts from the state the
    // row before it left behind. The last row shows this: 40 m away is not a pass any more,
    // because the reset has forgotten the arrival.
    FixTracker::DestinationProgress progress;
    progress.navigationStep = 1;
    int clockReads = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
        const Fix& f = walk[i];
        // The first threshold is the arrival distance and the second the passing distance. The gap
        // between them keeps a fix at 22 m from counting as passed right after an arrival at 15 m.
        const auto event = FixTracker::advance(progress, f.remaining, f.onDestinationFloor, {20.0f, 25.0f}, [&] {
            ++clockReads;
            return f.now;
        });
        EXPECT_EQ(event, f.event) << "fix " << i;
        EXPECT_EQ(progress.navigationStep, f.step) << "fix " << i;
    }
    // The timer started at 3 s, so the fix at 13.5 s is 10.5 s later and triggers the reset, which
    // must also clear the timer.
    EXPECT_EQ(progress.bypassTimerSet, false);
    EXPECT_LE(clockReads, 5) << "the clock is read only while the passed-destination timer matters";
}

TEST(FixTrackerTest, OffRouteNeedsTheThresholdExceededAndNoTransit) {
    EXPECT_TRUE(FixTracker::isOffRoute(130.0f, 120.0, false));
    EXPECT_FALSE(FixTracker::isOffRoute(120.0f, 120.0, false)) << "at the threshold is still on the route";
    EXPECT_FALSE(FixTracker::isOffRoute(500.0f, 120.0, true)) << "a transit holds the position";
}

// A security hall on one floor: walk in from A, through the hall B..C, walk out
// to D, then on to E. Map units are metres.
//   A(0,0) -> B(0,100) =hall=> C(0,300) -> D(0,400) -> E(100,400)
HandRoute hallRoute() {
    // Entry i of the second list types the leg from node i to node i + 1, so there is one type
    // fewer than there are nodes. Here SEC is the leg from y 100 to y 300. The other routes are
    // read the same way.
    return HandRoute({{0, 0, 1}, {0, 100, 1}, {0, 300, 1}, {0, 400, 1}, {100, 400, 1}}, {W, SEC, W, W});
}

TEST(FixTrackerTest, SkippingAHallKeepsItsLegsOnTheFloorAndNothingElseDoes) {
    HandRoute route = hallRoute();
    struct Case {
        const char* why;
        size_t legFrom;
        int floor;
        // No value means that no transit was skipped. A value of 0 means that one was skipped but
        // has no legs to keep on the fix's floor.
        std::optional<size_t> legs;
    };
    const Case cases[] = {
        {"moving on within the walk in skips no transit", 1, 1, std::nullopt},
        {"moving past the hall keeps the walk in and the hall", 2, 1, 2},
        {"and further on, the walk out too", 3, 1, 3},
        {"on another floor the skip is still told, with no legs", 2, 2, 0},
    };
    // legFrom is the node where the newly reached leg begins, and the legs before it are the ones
    // passed over. From node 2 these are the walk in and the hall, so 2; from node 3 the walk out
    // is added, so 3.
    for (const Case& c : cases) {
        const auto legs = FixTracker::skippedTransitLegs(route.nodes, route.at(c.legFrom), c.floor);
        ASSERT_EQ(legs.has_value(), c.legs.has_value()) << c.why;
        if (legs) {
            EXPECT_EQ(legs->size(), *c.legs) << c.why;
        }
    }
    const auto legs = FixTracker::skippedTransitLegs(route.nodes, route.at(2), 1);
    // Checked with ASSERT because back() must not be called on a missing or empty list. The legs
    // come in route order, so the last of the two is the hall.
    ASSERT_TRUE(legs && legs->size() == 2);
    EXPECT_EQ(legs->back(), std::make_pair(Point(0, 100, 0), Point(0, 300, 0))) << "the hall leg itself";
}

TEST(FixTrackerTest, TheTransitAheadIsOneHallAndEndsWhereTheWalkOutIsNearer) {
    // Security, then departure immigration (one hall), then a walk out that
    // doubles back alongside the hall 8 m from it.
    HandRoute halls({{0, 0, 1}, {0, 100, 1}, {0, 200, 1}, {0, 300, 1}, {8, 300, 1}, {8, 100, 1}, {100, 100, 1}},
                    {W, SEC, BaseEdge::DEPARTURE_IMMIGRATION, W, W, W});
    // A lift: walk to B, ride up, walk on.
    HandRoute lift({{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {100, 100, 2}}, {W, BaseEdge::LIFT_UP, W});
    struct Case {
        const char* why;
        HandRoute* route;
        int type;
        // The transit is picked by its type together with the point where it starts, so SEC with a
        // start of (0, 0), where a walkway begins, matches nothing.
        Point start;
        float x, y;
        bool ahead;
    };
    // The limit alone does not decide. At (6, 200) the hall is 6 units away and well within 12,
    // but the walk out at x 8 is only 2 away, so the transit is no longer ahead. At (40, 150) even
    // the walk out is 32 away.
    const float limit = 12.0f;
    // Security and the immigration leg after it count as one hall. That is why a fix at y 250,
    // beside the second leg, still answers for the transit that starts at (0, 100).
    const Case cases[] = {
        {"inside the security part of the hall", &halls, SEC, {0, 100, 0}, 2, 150, true},
        {"inside the immigration part of the same hall", &halls, SEC, {0, 100, 0}, 2, 250, true},
        {"nearer the walk out running alongside than the hall", &halls, SEC, {0, 100, 0}, 6, 200, false},
        {"beyond the limit of every leg", &halls, SEC, {0, 100, 0}, 40, 150, false},
        {"a start that begins no such transit", &halls, SEC, {0, 0, 0}, 2, 150, false},
        {"at the lift", &lift, BaseEdge::LIFT_UP, {0, 100, 0}, 5, 100, true},
        {"past the lift, on the walk after it", &lift, BaseEdge::LIFT_UP, {0, 100, 0}, 60, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixTracker::onTransitAhead(c.route->nodes, c.type, c.start, c.x, c.y, limit, true), c.ahead) << c.why;
}

TEST(FixTrackerTest, TheHallExitCountsFixesNearerTheWalkOutOfTheFirstHallOnTheirFloor) {
    // A walk in, then a lift up to a security hall whose walk out doubles back
    // alongside it 8 m off, then on east.
    HandRoute route({{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {0, 300, 2}, {8, 300, 2}, {8, 100, 2}, {100, 100, 2}},
                    {W, BaseEdge::LIFT_UP, SEC, W, W, W});
    HandRoute noHall({{0, 0, 2}, {0, 100, 2}, {100, 100, 2}}, {W, W});
    struct Fix {
        const char* why;
        const HandRoute* route;
        float x, y;
        int floor;
        // The running count after the fix, not a yes or no: one fix nearer the walk out gives 1, a
        // second in a row gives 2, and any other fix sets it back to 0.
        int inARow;
    };
    // One walk of fixes: the count grows only while each is nearer the walk out.
    const Fix walk[] = {
        {"inside the hall", &route, 2, 200, 2, 0},
        {"nearer the walk out alongside", &route, 6, 200, 2, 1},
        {"and again: confirmed", &route, 7, 150, 2, 2},
        {"back nearer the hall resets", &route, 3, 250, 2, 0},
        {"far from both, nearer the walk out east", &route, 20, 50, 2, 1},
        {"the same spot on the floor below, where the route has no hall", &route, 20, 50, 1, 0},
        {"nearer the walk out again", &route, 6, 200, 2, 1},
        {"a route with no hall never counts", &noHall, 6, 200, 2, 0},
    };
    // Kept outside the loop, since the count has to survive from one fix to the next, even when
    // the last row changes to another route.
    FixTracker::HallExit exit;
    for (const Fix& f : walk) {
        FixTracker::noteHallExit(exit, f.route->nodes, Point(f.x, f.y, 0), f.floor);
        EXPECT_EQ(exit.inARow, f.inARow) << f.why;
    }
}

TEST(FixTrackerTest, LegsTheSnapCannotFollowAreSkippedHallLegsAndATransitRightAtTheRouteStart) {
    const float limit = 12.0f;
    // This leg lies 50 units to the side of the routes below. A fix at x 55 is 5 from it but 55
    // from the route, so those rows depend on the skipped leg alone.
    const FixTracker::Legs skipped = {{Point(50, 0, 0), Point(50, 200, 0)}};
    // The route start 5 m (short) or 30 m (long) before a hall.
    HandRoute shortLead({{0, 0, 1}, {0, 5, 1}, {0, 105, 1}, {0, 200, 1}}, {W, SEC, W});
    // The two routes differ in the length of the walk before the hall: 5 units is within the limit
    // of 12, 30 is beyond it. Both fixes tried on them are 3 units from the hall leg, so the walk
    // alone explains the different answers.
    HandRoute longLead({{0, 0, 1}, {0, 30, 1}, {0, 130, 1}, {0, 200, 1}}, {W, SEC, W});
    // A walkway over to another floor map (a bridge) right at the start.
    HandRoute bridge({{0, 0, 1}, {0, 100, 7}, {0, 200, 7}}, {W, W});
    struct Case {
        const char* why;
        HandRoute* route;
        // The floor the skipped legs belong to. Rows that test the route itself pass 2, which is
        // not the fix's floor, so the skipped legs play no part.
        int skippedFloor;
        float x, y;
        int floor;
        bool cannotFollow;
    };
    // The bridge is an ordinary walkway by type; what makes it a transit is that its ends are on
    // maps 1 and 7. It answers for a fix on map 1, which it leaves, and not for one on map 7.
    const Case cases[] = {
        {"on a skipped hall leg", &longLead, 1, 55, 100, 1, true},
        {"the skipped legs count only on their own floor", &longLead, 2, 55, 100, 1, false},
        {"in a hall just past a short walk at the start", &shortLead, 2, 3, 60, 1, true},
        {"a longer walk at the start is followed first", &longLead, 2, 3, 80, 1, false},
        {"on the bridge to another map", &bridge, 2, 3, 40, 1, true},
        {"the bridge only from the floor it leaves", &bridge, 2, 3, 40, 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FixTracker::onLegTheSnapCannotFollow(c.route->nodes, skipped, c.skippedFloor, c.x, c.y, c.floor, limit),
            c.cannotFollow)
            << c.why;
    }
}

TEST(FixTrackerTest, ProgressMayNotJumpOverWalkwaysOrASameFloorHallBeyondTheFixsReach) {
    const float slack = 5.0f;
    // A hairpin: out along y, across, and back beside the way out.
    HandRoute hairpin({{0, 0, 1}, {0, 100, 1}, {20, 100, 1}, {20, 0, 1}}, {W, W, W});
    // Walk in, a hall along y, then a walk out that doubles back beside it 20 m off.
    HandRoute hall({{0, 0, 1}, {0, 50, 1}, {0, 250, 1}, {20, 250, 1}, {20, 0, 1}}, {W, SEC, W, W});
    // Walk to a lift, ride up, walk on: nothing to measure past the ride.
    HandRoute lift({{0, 0, 1}, {0, 50, 1}, {0, 50, 2}, {0, 100, 2}}, {W, BaseEdge::LIFT_UP, W});
    struct Case {
        const char* why;
        HandRoute* route;
        Point fix;
        // The point on the route that progress would move to, on the leg that begins at legFrom.
        // It is given separately from the fix, as the question is whether the fix justifies that
        // move from the route's start.
        Point q;
        size_t legFrom;
        bool skips;
    };
    // In the hall rows only the fix moves. At (3, 150) it is 3 from the hall and 17 from the walk
    // out, so the jump is refused; at (18, 150) it is 18 and 2, so the jump is allowed.
    const Case cases[] = {
        {"on along the first leg", &hairpin, {1, 40, 0}, {0, 40, 0}, 0, false},
        {"onto the way back, 250 m along for a fix 20 m away", &hairpin, {19, 10, 0}, {20, 10, 0}, 2, true},
        {"onto the walk out while still nearer the hall", &hall, {3, 150, 0}, {20, 150, 0}, 3, true},
        {"onto the walk out once nearer it than the hall", &hall, {18, 150, 0}, {20, 150, 0}, 3, false},
        {"past a lift nothing is measured", &lift, {0, 80, 0}, {0, 80, 0}, 2, false},
    };
    for (const Case& c : cases) {
        HandRoute& r = *c.route;
        EXPECT_EQ(FixTracker::skipsWalkwaysBeyondReach(r.nodes, c.fix, 1, c.q, r.at(c.legFrom), r.at(0), slack, true),
                  c.skips)
            << c.why;
    }
}

TEST(FixTrackerTest, ATransitHoldsThePositionUntilTheUserIsOutOfItsReach) {
    HandRoute hall = hallRoute();
    HandRoute lift({{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {100, 100, 2}}, {W, BaseEdge::LIFT_UP, W});
    HandRoute mover({{0, 0, 1}, {0, 100, 1}, {0, 900, 1}, {100, 900, 1}}, {W, BaseEdge::PEOPLE_MOVER, W});
    // Builds a transit that starts at (0, 100) on map 1, which is the second node of each of the
    // three routes. Only its type, its target map and its target area vary.
    const auto lookAhead = [](BaseEdge::PathType type, int toMap, int areaId) {
        TransitLookAhead t;
        t.transitType = type;
        t.transitStartPoint = Point(0, 100, 0);
        t.transitMapId = toMap;
        t.transitStartMapId = 1;
        t.transitArea = Data::Area(areaId, toMap, false, "", {}, Data::LocalizedText(), {});
        return t;
    };
    struct Case {
        const char* why;
        HandRoute* route;
        TransitLookAhead transit;
        Point fix;
        int floor;
        // The area the fix lies in. It decides the people mover rows: 4 differs from the arrival
        // area 5 and keeps the hold, while 5 ends it at the very same spot.
        int fixArea;
        bool held;
    };
    // Distance from the start is not enough for a hall: (3, 250) is 150 units on but only 3 from
    // the hall's leg, so it is held, while (40, 250) is 40 off that leg and is not. A lift lets go
    // at 40 units, where a people mover still holds, and the people mover lets go at 60.
    const Case cases[] = {
        {"10 m into the hall", &hall, lookAhead(SEC, 1, 0), {0, 110, 0}, 1, 0, true},
        {"deep inside a hall longer than 30 m", &hall, lookAhead(SEC, 1, 0), {3, 250, 0}, 1, 0, true},
        {"beside the hall, off its legs", &hall, lookAhead(SEC, 1, 0), {40, 250, 0}, 1, 0, false},
        {"out on the walk beyond the hall", &hall, lookAhead(SEC, 1, 0), {0, 350, 0}, 1, 0, false},
        {"at the lift on the boarding floor", &lift, lookAhead(BaseEdge::LIFT_UP, 2, 0), {0, 105, 0}, 1, 0, true},
        {"a fix on the lift's target floor", &lift, lookAhead(BaseEdge::LIFT_UP, 2, 0), {0, 105, 0}, 2, 0, false},
        {"40 m from a lift", &lift, lookAhead(BaseEdge::LIFT_UP, 2, 0), {0, 140, 0}, 1, 0, false},
        {"40 m from the people mover, still in the boarding area",
         &mover,
         lookAhead(BaseEdge::PEOPLE_MOVER, 1, 5),
         {0, 140, 0},
         1,
         4,
         true},
        {"in the people mover's arrival area",
         &mover,
         lookAhead(BaseEdge::PEOPLE_MOVER, 1, 5),
         {0, 140, 0},
         1,
         5,
         false},
        {"60 m from the people mover", &mover, lookAhead(BaseEdge::PEOPLE_MOVER, 1, 5), {0, 160, 0}, 1, 4, false},
    };
    for (const Case& c : cases) {
        // The function takes the area and the limit as callables, so the row's area is copied into
        // a local that the lambda can capture by value.
        const int fixArea = c.fixArea;
        EXPECT_EQ(FixTracker::holdsPositionInTransit(
                      c.route->nodes, c.transit, c.fix, c.floor, 1.0, [fixArea] { return fixArea; },
                      [] { return 12.0f; }, true),
                  c.held)
            << c.why;
    }
}

TEST(FixTrackerTest, LeavingATransitSnapsToTheWalkwaysWithinReachOfItsExit) {
    // A hall B..C, then the walk out C, D, and a long loop that comes back
    // past the hall's exit at G 10 m beside it.
    //   A(0,0) -> B(0,50) =hall=> C(0,250) -> D(0,300) -> E(100,300) -> F(100,262) -> G(10,262) -> H(10,500)
    HandRoute route(
        {{0, 0, 1}, {0, 50, 1}, {0, 250, 1}, {0, 300, 1}, {100, 300, 1}, {100, 262, 1}, {10, 262, 1}, {10, 500, 1}},
        {W, SEC, W, W, W, W, W});
    struct Case {
        const char* why;
        float x, y;
        int floor;
        // The index of the node where the expected leg begins; no value means that no snap is
        // expected.
        std::optional<size_t> legFrom;
        Point at;
    };
    // In the first row the loop's last leg at x 10 is 2 units from the fix and the walk out at x 0
    // is 8 away. The loop gets there only after 50 + 100 + 38 + 90 = 278 units from the hall's
    // exit, so the farther leg wins and the fix lands at (0, 262).
    const Case cases[] = {
        {"near the exit: the walk out, not the loop passing closer", 8, 262, 1, 2, {0, 262, 0}},
        {"one who never took the hall stays before it", 3, 20, 1, 0, {0, 20, 0}},
        {"no walkway on the floor", 8, 262, 2, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto snap = FixTracker::nearestWalkableLeg(route.nodes, c.x, c.y, c.floor, 5.0f);
        // Both sides must agree on whether there is a snap, as this check guards the dereferences
        // below. When both are empty, the continue leaves nothing more to compare.
        ASSERT_EQ(snap.has_value(), c.legFrom.has_value()) << c.why;
        if (!snap) continue;
        EXPECT_EQ(snap->legFrom, route.at(*c.legFrom)) << c.why;
        EXPECT_FLOAT_EQ(snap->x, c.at.x) << c.why;
        EXPECT_FLOAT_EQ(snap->y, c.at.y) << c.why;
    }
}

TEST(FixTrackerTest, AWalkOutThatDoublesBackBesideTheExitIsSnappedToOnlyWithinReach) {
    // The hall B..C; the walk out goes 22 units up to D, then back down past
    // the exit 10 units beside it:  A(0,0) -> B(0,50) =hall=> C(0,250) -> D(-10,230) -> E(-10,300)
    HandRoute route({{0, 0, 1}, {0, 50, 1}, {0, 250, 1}, {-10, 230, 1}, {-10, 300, 1}}, {W, SEC, W, W});
    // The leg back down is only 4 units from this fix, at (-10, 262), but that point is about 22 +
    // 32 = 54 units along the walk out, while the fix is about 13 from the exit in a straight
    // line.
    const auto snap = FixTracker::nearestWalkableLeg(route.nodes, -6, 262, 1, 10.0f);
    ASSERT_TRUE(snap.has_value());
    EXPECT_EQ(snap->legFrom, route.at(2)) << "not the leg back down, 54 units along the walk out";
    // The fix projects to before the start of the leg from C to D, so the snapped point is the
    // leg's first node, the hall's exit itself.
    EXPECT_FLOAT_EQ(snap->x, 0.0f);
    EXPECT_FLOAT_EQ(snap->y, 250.0f);
}

TEST(FixTrackerTest, ATransitIsLeftOffItsFloorsAtAPeopleMoversExitOrPastTheLeaveDistanceOutOfTheHall) {
    HandRoute hall = hallRoute();
    HandRoute lift({{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {100, 100, 2}}, {W, BaseEdge::LIFT_UP, W});
    HandRoute mover({{0, 0, 1}, {0, 100, 1}, {0, 900, 1}, {100, 900, 1}}, {W, BaseEdge::PEOPLE_MOVER, W});
    // Each transit gets the same start and exit points and the same maps, 1 and 2. The exit at (0,
    // 900) is the end of the people mover's ride; the hall and the lift of these routes end
    // elsewhere.
    const auto lookAhead = [](BaseEdge::PathType type, int currentArea, int transitArea) {
        TransitLookAhead t;
        t.transitType = type;
        t.transitStartPoint = Point(0, 100, 0);
        t.transitExitPoint = Point(0, 900, 0);
        t.transitStartMapId = 1;
        t.transitMapId = 2;
        t.currentArea = Data::Area(currentArea, 1, false, "", {}, Data::LocalizedText(), {});
        t.transitArea = Data::Area(transitArea, 1, false, "", {}, Data::LocalizedText(), {});
        return t;
    };
    struct Case {
        const char* why;
        HandRoute* route;
        TransitLookAhead transit;
        Point fix;
        int floor;
        bool left;
    };
    // With a leave distance of 25, the hall rows need both conditions. (0, 130) is 30 from the
    // start but on the hall's leg, and (20, 100) is off the leg but only 20 away, so neither has
    // left; (30, 100) is off the leg and 30 away, so it has. For the people mover, (0, 896) is 4
    // from the exit and (0, 890) is 10.
    const Case cases[] = {
        {"waiting for the lift on the boarding floor",
         &lift,
         lookAhead(BaseEdge::LIFT_UP, 1, 1),
         {0, 100, 0},
         1,
         false},
        {"on the lift's target floor (the hold lets go there)",
         &lift,
         lookAhead(BaseEdge::LIFT_UP, 1, 1),
         {0, 100, 0},
         2,
         false},
        {"out of the lift on a third floor", &lift, lookAhead(BaseEdge::LIFT_UP, 1, 1), {0, 100, 0}, 3, true},
        {"within 5 m of the people mover's exit",
         &mover,
         lookAhead(BaseEdge::PEOPLE_MOVER, 4, 4),
         {0, 896, 0},
         1,
         true},
        {"10 m before the people mover's exit", &mover, lookAhead(BaseEdge::PEOPLE_MOVER, 4, 4), {0, 890, 0}, 1, false},
        {"a people mover between areas is left off both its floors",
         &mover,
         lookAhead(BaseEdge::PEOPLE_MOVER, 4, 5),
         {0, 896, 0},
         3,
         true},
        {"30 m in, still inside the hall", &hall, lookAhead(SEC, 0, 0), {0, 130, 0}, 1, false},
        {"30 m off, beside the hall", &hall, lookAhead(SEC, 0, 0), {30, 100, 0}, 1, true},
        {"off the hall but short of the leave distance", &hall, lookAhead(SEC, 0, 0), {20, 100, 0}, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixTracker::hasLeftTransit(c.route->nodes, c.transit, c.fix, c.floor, 1.0, 25.0f, 12.0f, true),
                  c.left)
            << c.why;
    }
}

TEST(FixTrackerTest, AutomaticReroutesWaitForTheToleranceThenTheInterval) {
    // Tolerance 3, interval 3 s. The clock is read only once the tolerance is spent.
    struct Ask {
        int64_t now;
        bool hasDestination;
        bool admitted;
        int countAfter;
    };
    // The count grows by one per ask until it reaches 4, the first value above the tolerance, and
    // the ask that gets it there is still refused. From then on the interval decides: at 102 only
    // 2 s have passed since 100, so it is refused and the count stays at 4.
    const Ask asks[] = {
        {100, true, false, 1},  {100, true, false, 2}, {100, true, false, 3},
        {100, true, false, 4},  {100, true, true, 0}, // the interval since 0 has passed
        {101, true, false, 1},  {101, true, false, 2}, {101, true, false, 3},
        {101, true, false, 4},  {102, true, false, 4}, // within 3 s of the last
        {104, false, false, 4}, // past the interval without a destination: the time is taken, the count kept
        {106, true, false, 4}, // so the next waits for the interval again
        {108, true, true, 0},
    };
    int count = 0;
    // The caller owns both values and the function updates them. Starting from 0 means that the
    // interval has long passed by the first ask at 100.
    int64_t last = 0;
    for (size_t i = 0; i < std::size(asks); ++i) {
        const Ask& a = asks[i];
        // Counted afresh for each ask, so the check below limits a single decision to one reading
        // of the clock.
        int reads = 0;
        const bool admitted = FixTracker::admitsReroute(count, last, 3.0f, 3.0f, a.hasDestination, [&] {
            ++reads;
            return a.now;
        });
        EXPECT_EQ(admitted, a.admitted) << "ask " << i;
        EXPECT_EQ(count, a.countAfter) << "ask " << i;
        EXPECT_LE(reads, 1) << "ask " << i;
    }
}

TEST(FixTrackerTest, TheNearestPromotionWithinItsRadiusOnTheFloorIsChosen) {
    const auto promotion = [](int id, int type, std::vector<int> references, int radius) {
        return Data::Promotion(id, 0, type, "poi", std::move(references), {}, {}, "", "", radius, {});
    };
    const auto poi = [](int id, float x, float y) {
        return Data::POI(id, 1, {}, false, x, y, 0, 0, 0, 0, 0, 0, "", "", "", "", "", {}, {}, {}, {}, 0);
    };
    // POIs 1..4 on the user's floor, 9 elsewhere; map scale 2 units a metre.
    const std::vector<Data::POI> onFloor = {poi(1, 16, 0), poi(2, 10, 0), poi(3, 40, 0), poi(4, 20, 0)};
    // Knows only the POIs on the user's floor and returns null for any other id. That is how a
    // reference to POI 9 is passed over.
    const auto lookup = [&onFloor](int id) -> const Data::POI* {
        for (const Data::POI& p : onFloor)
            if (p.getId() == id) return &p;
        return nullptr;
    };
    struct Case {
        const char* why;
        std::vector<Data::Promotion> promotions;
        int promotion, reference;
    };
    // In the first row promotion 7 is 8 m away through POI 1, its other reference being out of
    // range, and promotion 8 is 5 m away through POI 2, so 8 wins although it is listed second. -1
    // for both ids means that nothing was found.
    const Case cases[] = {
        {"the nearest reference of the nearest promotion",
         {promotion(7, 2, {3, 1}, 10), promotion(8, 2, {2}, 10)},
         8,
         2},
        {"only type 2 promotions count", {promotion(7, 1, {2}, 10)}, -1, -1},
        {"a radius of 0 switches it off", {promotion(7, 2, {2}, 0)}, -1, -1},
        {"exactly at the radius is outside", {promotion(7, 2, {4}, 10)}, -1, -1},
        {"a POI on another floor is not near", {promotion(7, 2, {9}, 10)}, -1, -1},
    };
    for (const Case& c : cases) {
        const auto found = FixTracker::nearbyPromotion(c.promotions, lookup, 0.0f, 0.0f, 2.0);
        EXPECT_EQ(found.promotionId, c.promotion) << c.why;
        EXPECT_EQ(found.referenceId, c.reference) << c.why;
    }
}

TEST(FixTrackerTest, TheRouteStartAdvancesOnlyToNoMoreThanTheBestAndWithinReach) {
    HandRoute hairpin({{0, 0, 1}, {0, 100, 1}, {20, 100, 1}, {20, 0, 1}}, {W, W, W});
    const Routing::PathResult route = hairpin.path();
    // The largest float stands for no remainder reached so far, so any real remainder is no more
    // than it.
    const float none = std::numeric_limits<float>::max();
    struct Case {
        const char* why;
        Point fix;
        int floor;
        float best;
        // Two separate answers: onRoute says that a walkway was found on the fix's floor, advances
        // says that the start may move there. A fix can be on the route and still not advance it.
        bool onRoute, advances;
    };
    // From (0, 40) the route has 180 units left. That is more than the 100 already reached in the
    // second row, so the start stays where it is, although the fix is the same as in the first.
    const Case cases[] = {
        {"a fix beside the first leg", {1, 40, 0}, 1, none, true, true},
        {"the same point when a shorter remainder was already reached", {1, 40, 0}, 1, 100.0f, true, false},
        {"nearer the way back, beyond the fix's reach", {19, 10, 0}, 1, none, true, false},
        {"no walkway on the fix's floor", {1, 40, 0}, 2, none, false, false},
    };
    for (const Case& c : cases) {
        const auto p = FixTracker::progressAlongRoute(route, c.fix, c.floor, hairpin.at(0), c.best, 5.0f, true);
        EXPECT_EQ(p.onRoute, c.onRoute) << c.why;
        EXPECT_EQ(p.advances, c.advances) << c.why;
    }
    const auto p = FixTracker::progressAlongRoute(route, {1, 40, 0}, 1, hairpin.at(0), none, 5.0f, true);
    EXPECT_EQ(p.legFrom, hairpin.at(0));
    EXPECT_EQ(p.at, Point(0, 40, 0));
    // The remainder is measured along the legs from the snapped point, not from the fix: 60 to the
    // end of the first leg, 20 across and 100 back.
    EXPECT_DOUBLE_EQ(p.remaining, 60.0 + 20.0 + 100.0);

    // The route starts at (0, 0), so a fix at (3, 4) is 5 away in a straight line.
    EXPECT_FLOAT_EQ(FixTracker::deviationFromStart(hairpin.nodes, {3, 4, 0}), 5.0f);
    EXPECT_EQ(FixTracker::deviationFromStart({}, {3, 4, 0}), none) << "a route without a start";
}

} // namespace
} // namespace Velm::Engine
