// The simulated walk: fixes at walking pace, rides on their boarding floor
// until they end, no fixes inside a people mover, seeded noise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/WalkSimulator.h"
#include "engine/EngineFixture.h"
#include "support/LogCapture.h"

namespace Velm::Testing {
namespace {

using Sim::SimulatedFix;
using Sim::WalkOptions;
using Sim::WalkSimulator;

class WalkSimulatorTest : public EngineFixture {
protected:
    // A-B walk (60 m), B-C lift (30 s) to floor 2, C-D walk, D-E people mover (100 s), E-F walk.
    CoreEngine::PathResult route() {
        AsciiFloor floor(pad("A-----B\n"), 1, {100.0f, 0.01, 0.1, 30});
        floor.addFloor(pad("      C-----D--------E--F\n"), 2);
        floor.connect('B', 'C', 6, 30.0).setType('D', 'E', 10);
        VenueDoc doc(floor);
        doc.pois = {poiJson(1, 2, 2500, 100, {id('F')})};
        load(doc);
        fix(100.5f, 100);
        const auto found = engine->searchPathByPOI(-1, 1, -1, true);
        EXPECT_FALSE(found.empty());
        return engine->getPathResult();
    }
};

TEST_F(WalkSimulatorTest, FixesFollowTheRouteAtWalkingPace) {
    const auto r = route();
    WalkOptions options;
    options.walkingSpeed = 1.0;
    const auto fixes = WalkSimulator::planFixes(r, 10.0, options);
    ASSERT_FALSE(fixes.empty());

    // The first minute walks A-B at 1 m/s: 10 map units a second.
    EXPECT_NEAR(fixes[9].location.x - fixes[8].location.x, 10.0f, 0.01f);
    EXPECT_EQ(fixes[30].location.floor, 1);
    // The lift takes 30 s on floor 1 and delivers onto floor 2.
    for (const SimulatedFix& f : fixes) {
        if (f.time > 60.0 && f.time < 90.0) {
            EXPECT_EQ(f.location.floor, 1) << f.time;
            EXPECT_NEAR(f.location.x, 700.0f, 0.01f);
        }
        if (f.time >= 90.0) {
            EXPECT_EQ(f.location.floor, 2) << f.time;
        }
        // No fix while the people mover runs: 90 m at walking pace, from D at 150 s to E at 240 s.
        EXPECT_FALSE(f.time > 150.5 && f.time < 240.0) << f.time;
    }
    EXPECT_NEAR(fixes.back().location.x, 2500.0f, 0.01f);
    EXPECT_EQ(fixes.back().location.floor, 2);
}

TEST_F(WalkSimulatorTest, NoiseIsSeededAndWalkingAwayTurnsBack) {
    const auto r = route();
    WalkOptions noisy;
    noisy.noiseMetres = 2.0;
    noisy.seed = 9;
    const auto a = WalkSimulator::planFixes(r, 10.0, noisy);
    const auto b = WalkSimulator::planFixes(r, 10.0, noisy);
    noisy.seed = 10;
    const auto c = WalkSimulator::planFixes(r, 10.0, noisy);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].location, b[i].location);
    EXPECT_NE(a[5].location, c[5].location);

    WalkOptions away;
    away.walkAwayMetres = 20.0;
    away.standSeconds = 5.0;
    const auto back = WalkSimulator::planFixes(r, 10.0, away);
    EXPECT_NEAR(back.back().location.x, 2300.0f, 0.01f) << "20 m back from F towards E";
}

TEST_F(WalkSimulatorTest, AbsurdFiguresGiveABoundedWalkThatStillArrives) {
    const auto r = route();
    struct Case {
        const char* what;
        WalkOptions options;
    };
    std::vector<Case> cases(3);
    cases[0] = {"standing for 1e9 s", {}};
    cases[0].options.standSeconds = 1e9;
    cases[1] = {"a fix every nanosecond", {}};
    cases[1].options.fixInterval = 1e-9;
    cases[2] = {"walking at 1e-12 m/s", {}};
    cases[2].options.walkingSpeed = 1e-12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const auto fixes = WalkSimulator::planFixes(r, 10.0, c.options);
        ASSERT_FALSE(fixes.empty());
        EXPECT_LE(fixes.size(), WalkSimulator::kMaxFixes);
        EXPECT_GT(fixes.size(), WalkSimulator::kMaxFixes / 2);
        EXPECT_NEAR(fixes.back().location.x, 2500.0f, 0.01f);
        EXPECT_EQ(fixes.back().location.floor, 2);
        EXPECT_TRUE(log.containsFragment("walk: the route takes"));
    }
    WalkOptions endless;
    endless.standSeconds = std::numeric_limits<double>::infinity();
    LogCapture log;
    EXPECT_TRUE(WalkSimulator::planFixes(r, 10.0, endless).empty());
    EXPECT_TRUE(log.containsFragment("no finite time"));
}

TEST_F(WalkSimulatorTest, ANewRouteThatStartsBehindTheWalkerIsJoinedWhereItPassesThem) {
    const auto r = route();
    // 30 m along A-B and a metre beside it: position noise put the new route's start at A.
    const Routing::Point standing(400.0f, 110.0f, 0.0f);
    const auto fixes = WalkSimulator::planFixes(r, 10.0, WalkOptions(), &standing);
    ASSERT_GT(fixes.size(), 5u);
    EXPECT_NEAR(fixes[0].trueY, 100.0f, 0.5f) << "onto the walkway";
    for (size_t i = 1; i < 5; ++i) EXPECT_GT(fixes[i].trueX, fixes[i - 1].trueX) << "on towards B, not back to A";
}

TEST_F(WalkSimulatorTest, AWalkerWhoseDestinationIsTheEndOfARideStaysThereAndArrives) {
    // A-B walk, then a people mover B-C to floor 2, 70 m on; the destination is C.
    AsciiFloor floor(pad("A-----B\n"), 1, {100.0f, 0.01, 0.1, 30});
    floor.addFloor(pad("             C-----D\n"), 2);
    floor.connect('B', 'C', 10, 60.0);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 100, 100, {id('A')}), poiJson(2, 2, 1400, 100, {id('C')})};
    load(doc);
    WalkSimulator walker(*engine, "");
    ASSERT_TRUE(walker.startAtPoi(1, 2));
    walker.walkRoute(WalkOptions());
    size_t arrivals = 0;
    for (const Sim::WalkEvent& e : walker.events()) arrivals += e.kind == "arrival" ? 1 : 0;
    EXPECT_GT(arrivals, 0u);
    EXPECT_EQ(walker.lastFix().location.floor, 2);
    EXPECT_NEAR(walker.lastFix().trueX, 1400.0f, 0.01f);
}

TEST_F(WalkSimulatorTest, AReplannedWalkStartsWhereTheWalkerStandsAndATurnBackEndsOnItsWayBack) {
    const auto r = route();
    const Routing::Point standing(100.5f, 300.0f, 0.0f); // 20 m below the route start
    const auto fixes = WalkSimulator::planFixes(r, 10.0, WalkOptions(), &standing);
    ASSERT_GT(fixes.size(), 25u);
    EXPECT_NEAR(fixes[0].trueY, 287.0f, 0.5f) << "one step towards the route";
    EXPECT_NEAR(fixes[0].trueX, 100.5f, 0.01f);
    EXPECT_NEAR(fixes[20].trueY, 100.0f, 0.5f) << "then along it";

    WalkOptions turn;
    turn.turnBackAfterMetres = 30.0;
    turn.turnBackMetres = 20.0;
    const auto back = WalkSimulator::planFixes(r, 10.0, turn);
    ASSERT_FALSE(back.empty());
    size_t firstBack = 0;
    while (firstBack < back.size() && !back[firstBack].turnedBack) ++firstBack;
    ASSERT_LT(firstBack, back.size());
    ASSERT_GT(firstBack, 0u);
    EXPECT_NEAR(back[firstBack - 1].trueX, 400.0f, 15.0f) << "30 m along A-B";
    EXPECT_TRUE(back.back().offPlan);
    EXPECT_NEAR(back.back().trueX, 200.0f, 1.0f) << "20 m back";
    EXPECT_FALSE(back.front().offPlan);
}

} // namespace
} // namespace Velm::Testing
