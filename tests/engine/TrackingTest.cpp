// Position fixes while navigating: ignored fixes, lift beacons, progress that
// never runs backwards, off-route and floor-change re-routes, arrival and a
// passed destination, the transit hold, figures and promotions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "platform/Vibration.h"
#include "routing/VertexMap.h"
#include "support/LogCapture.h"
#include "support/scans/ScannedVenueLookups.h"
#include "EngineFixture.h"

namespace Velm::Testing {
namespace {

// One character of a drawn floor is 100 units and stands for 10 m, so the coordinates below run at
// 10 units to a metre. In "A-----B" the letters are six cells apart: A at x 100, B at x 700, 60 m
// between them.
constexpr AsciiFloor::Options kTenMetreCells{100.0f, 0.01, 0.1, 30};

// Security B-C, then a 60 m immigration hall C-D; the way out turns back at D
// and runs alongside the hall, 20 m from it, to F.
AsciiFloor hallWithTheWayOutAlongside() {
    // F is drawn straight below C, so the last 60 m of the way out run back against the hall. A
    // position inside the hall therefore has a later part of the route 20 m to its side, and
    // matching by distance alone could jump there.
    AsciiFloor floor(pad("A--B--C-----D\n"
                         "            |\n"
                         "      F-----E\n"),
                     1, kTenMetreCells);
    floor.setType('B', 'C', 13).setType('C', 'D', 9);
    return floor;
}

// Lets a test take coordinates from the drawn floor instead of repeating them as numbers. The map
// holds copies of the nodes; should an id occur twice, the later node wins.
std::map<int, Data::Node> nodesById(const AsciiFloor& floor) {
    std::map<int, Data::Node> at;
    for (const Data::Node& n : floor.nodes()) at[n.getId()] = n;
    return at;
}

class TrackingTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        listen();
    }
    // A-B-C straight, 60 m and 30 m; the destination is C.
    void loadCorridor() {
        // A is at x 100, B at 700 and C at 1000, all at y 100. Expected distances follow from
        // that: from x 200 there are 800 units, or 80 m, to go.
        AsciiFloor floor(pad("A-----B--C\n"), 1, kTenMetreCells);
        VenueDoc doc(floor);
        // The arguments are the POI id, the floor map, x, y and the nodes it is reached from.
        // Routes end at those nodes, so POI position and node are kept at the same spot.
        doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
        load(doc);
    }
    // Ask for this again after a fix, since the engine may by then be on another vertex. Tests
    // that compare across fixes copy the value out first.
    const Routing::Vertex* here() const { return engine->getCurrentLocationVertex(); }
};

TEST_F(TrackingTest, FixesAreIgnoredInOverviewAndOnFloorZeroInsideTheRegion) {
    loadCorridor();
    fix(200, 100);
    bool overview = true;
    // The reader captures the flag by reference, so changing the local variable below switches the
    // mode without installing new readers.
    Engine::setMapViewReaders({[&] { return overview; }, [] { return false; }});
    fix(400, 100);
    EXPECT_EQ(engine->getCurrentLocation().x, 200.0f);
    overview = false;

    // The same floor 0 fix is sent twice with nothing but the region flag changed. Inside the
    // region it leaves the stored location alone; outside, the stored location still stays but the
    // vertex moves to map 0.
    engine->setInsideRegion(true);
    fix(400, 100, 0);
    EXPECT_EQ(engine->getCurrentLocation().x, 200.0f);
    engine->setInsideRegion(false);
    fix(400, 100, 0);
    EXPECT_EQ(engine->getCurrentLocation().x, 200.0f) << "floor 0 never becomes the stored location";
    EXPECT_EQ(here()->getMapId(), 0) << "but it still moves the vertex outside navigation";
}

TEST_F(TrackingTest, AFixWithoutFiniteCoordinatesIsLoggedAndChangesNothing) {
    loadCorridor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each entry spoils one coordinate and leaves the other valid, so a check that looked at x
    // alone or y alone would let some of them through. Both signs of infinity are covered too.
    const struct { float x, y; } fixes[] = {{nan, 100}, {300, nan}, {inf, 100}, {300, -inf}};
    for (bool navigating : {false, true}) {
        SCOPED_TRACE(navigating ? "navigating" : "free map");
        // The engine is shared by both passes, so route and mode are put back before the start
        // position is set again.
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        if (navigating) {
            navigateTo(200, 100, 1, 1);
        } else {
            fix(200, 100);
        }
        // Held by value, so it still shows the state before the bad fixes when it is compared
        // after them.
        const CoreEngine::SPLocation before = engine->getCurrentLocation();
        const float vertexX = here()->x;
        for (const auto& f : fixes) {
            // A new capture for each fix keeps the message logged for one from satisfying the
            // check on the next.
            LogCapture logs;
            events.clear();
            fix(f.x, f.y);
            EXPECT_TRUE(logs.containsFragment("position fix ignored: coordinates are not finite"));
            EXPECT_TRUE(events.events.empty());
            EXPECT_EQ(engine->getCurrentLocation().x, before.x);
            EXPECT_EQ(engine->getCurrentLocation().y, before.y);
            EXPECT_EQ(here()->x, vertexX);
        }
        // "No new fix" carries no coordinates of its own: still processed.
        LogCapture logs;
        events.clear();
        // The last argument is the beacon type, and 9 marks an update without a new position. Its
        // NaN coordinates must not trip the finite check, and the single step event shows that
        // guidance still ran, on the old position.
        fix(nan, nan, 1, 9);
        EXPECT_FALSE(logs.containsFragment("position fix ignored"));
        EXPECT_EQ(engine->getCurrentLocation().x, before.x);
        if (navigating) {
            EXPECT_EQ(events.count("step("), 1);
        }
    }
}

TEST_F(TrackingTest, LiftBeaconsKeepTheKnownFloor) {
    loadCorridor();
    struct Case {
        bool floorKnown;
        bool navigating;
        int expectedFloor;
        int liftEvents;
    };
    // The beacon claims floor 7. With no floor known yet, that is all there is to go on and it is
    // taken; once floor 1 is known it stays. The lift event comes only in the case that is
    // navigating.
    const Case cases[] = {{false, false, 7, 0}, {true, false, 1, 0}, {true, true, 1, 1}};
    for (const Case& c : cases) {
        // A known floor would carry over to the next case, so each one gets an engine that has
        // seen no fix.
        CoreEngine fresh;
        fresh.setCallback(&events);
        events.clear();
        if (c.floorKnown) fresh.onIndoorLocationUpdate(1, CoreEngine::SPLocation(200, 100, 0, 1));
        if (c.navigating) {
            // The order matters: the fix supplies a position, the search must then find a route to
            // POI 1, and navigation mode is switched on last.
            ASSERT_FALSE(fresh.searchPathByPOI(-1, 1, -1, true).empty());
            fresh.setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
        }
        fresh.onIndoorLocationUpdate(4, CoreEngine::SPLocation(300, 120, 0, 7));
        EXPECT_EQ(fresh.getCurrentLocation().floor, c.expectedFloor);
        EXPECT_EQ(events.count("lift(300,120)"), c.liftEvents);
        // The beacon type is remembered in all three cases, whether or not its floor was believed.
        EXPECT_EQ(fresh.getPreviousBeaconType(), 4);
    }
}

TEST_F(TrackingTest, ProgressNeverRunsBackwardsAndLeavingTheRouteReroutesLate) {
    loadCorridor();
    navigateTo(200, 100, 1, 1);
    fix(500, 100);
    EXPECT_NEAR(here()->x, 500.0f, 0.01f);
    // From x 500 to C at x 1000 there are 500 units, which is 50 m.
    const float remaining = engine->getNavigationDistanceRemaining();
    EXPECT_NEAR(remaining, 50.0f, 0.01f);

    // This is 10 m back along the corridor. Following it would raise the distance left to 60 m;
    // the route start may only move forward, so it stays at 50 m.
    fix(400, 100);
    EXPECT_NEAR(here()->x, 500.0f, 0.01f) << "walking back does not move the route start";
    EXPECT_FLOAT_EQ(engine->getNavigationDistanceRemaining(), remaining);

    // 15 m beside the route start, one fix a second: four fixes only count,
    // the fifth re-routes (the interval since the last re-route has long passed).
    events.clear();
    for (int i = 1; i <= 4; ++i) {
        tick(1);
        fix(500, 250);
        EXPECT_EQ(events.count("reroute"), 0) << i;
    }
    tick(1);
    fix(500, 250);
    EXPECT_EQ(events.count("reroute"), 1);
}

TEST_F(TrackingTest, AChangeOfFloorOutsideATransitForcesAReroute) {
    AsciiFloor floor(pad("A-----B--C\n"), 1, kTenMetreCells);
    floor.addFloor(pad("D-----E\n"), 2);
    floor.connect('E', 'B', 6, 20.0, true);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1000, 100, {id('C')})};
    load(doc);
    navigateTo(200, 100, 1, 1);
    events.clear();
    // Unlike leaving the route sideways, which takes five fixes, one fix on another map is enough
    // here. The user is in no lift or other transit that would explain the change.
    fix(300, 100, 2);
    EXPECT_EQ(events.count("reroute"), 1);
    EXPECT_EQ(here()->getMapId(), 2);
    EXPECT_EQ(engine->getPathResult().nodes.front().current->getMapId(), 2);
    // The type 6 link between E and B is the one connection between the two maps, so any route
    // from map 2 to C has to contain it.
    EXPECT_TRUE(engine->getPathResult().isIntersectPathType(6));
}

TEST_F(TrackingTest, ArrivalRepeatsThenAPassedDestinationIsReportedOnceAndResets) {
    AsciiFloor floor(pad("A-----B-----C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 700, 100, {id('B')})};
    load(doc);
    // The vibration count is static and outlives a test, so it has to start from zero for the
    // exact count below.
    Platform::Vibration::reset();
    navigateTo(150, 100, 1, 1);
    EXPECT_EQ(events.count("arrival"), 0);

    // B is at x 700, so the three fixes are 25 m, 18 m and 14 m before it. The last two lie within
    // the 20 m arrival range and each reports an arrival.
    fix(450, 100);
    EXPECT_EQ(events.count("arrival"), 0) << "25 m before";
    fix(520, 100);
    fix(560, 100);
    EXPECT_EQ(events.count("arrival"), 2) << "every fix within 20 m";
    EXPECT_EQ(engine->getCurrentNavitaionStep(), 2);

    // Walk on past B, one fix a second, 1.5 m apart.
    events.clear();
    float x = 700;
    int firstBypassAt = -1;
    // The position moves before the fix is sent, so the walk runs from x 715 to x 1300: from 1.5 m
    // past B to 60 m past it, at C.
    for (int second = 1; second <= 40; ++second) {
        tick(1);
        x += 15;
        fix(x, 100);
        if (firstBypassAt < 0 && events.count("bypass") == 1) firstBypassAt = second;
    }
    EXPECT_EQ(events.count("bypass"), 1);
    EXPECT_GT(firstBypassAt, 0);
    EXPECT_EQ(Platform::Vibration::getCount(), 1);
    EXPECT_FLOAT_EQ(Platform::Vibration::getLastDuration(), 1.0f);
    EXPECT_EQ(events.count("resetBypass"), 1);
    // The step stood at 2 on arrival. Back at 1, it shows that the passed destination restarted
    // guidance on the way back.
    EXPECT_EQ(engine->getCurrentNavitaionStep(), 1);
    EXPECT_GT(events.count("reroute"), 0) << "the way back to B is a new route";
}

TEST_F(TrackingTest, ACheckpointHoldsThePositionWithinThirtyMetres) {
    AsciiFloor floor(pad("A-----B--C-----D\n"), 1, kTenMetreCells);
    floor.setType('B', 'C', 13);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 1600, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    EXPECT_FALSE(engine->freezeLocationWhenTransiting()) << "55 m before the check";
    // The hold and the transit begin at different distances. At x 450 the check at B is 25 m off,
    // inside the 30 m hold but outside the 18 m transit; at x 600 it is 10 m off and both apply.
    fix(450, 100);
    EXPECT_TRUE(engine->freezeLocationWhenTransiting());
    EXPECT_FALSE(engine->isTransiting) << "not yet within 18 m";
    fix(600, 100);
    EXPECT_TRUE(engine->isTransiting);
    EXPECT_EQ(events.lastTransit[0], 13);

    // Through the check and on: released once 30 m or more from its start and
    // two fixes in a row nearer the way on than the check.
    fix(1000, 100);
    // x 1000 is C itself, where the check and the way on meet, so that fix was no nearer the way
    // on. This one is the first that counts and x 1200 the second, which releases the hold.
    fix(1100, 100);
    EXPECT_TRUE(engine->isTransiting) << "one fix out";
    fix(1200, 100);
    EXPECT_FALSE(engine->isTransiting);
    EXPECT_EQ(engine->transitType, 1);
}

TEST_F(TrackingTest, WalkingOutThroughALongCheckpointHallIsNoOffRouteReroute) {
    // A 70 m security hall from B to C, longer than the 30 m hold: the user
    // is held while in it and walks on from C.
    AsciiFloor floor(pad("A-----B------C-----D\n"), 1, kTenMetreCells);
    floor.setType('B', 'C', 13);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 2000, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    events.clear();
    // Steps of 13 units a second are a walk of 1.3 m/s. The last fix is at x 1788, 21.2 m before
    // D, which fits the limit of 25 m below.
    for (float x = 150.0f; x <= 1800.0f; x += 13.0f) {
        tick(1);
        fix(x, 100);
    }
    EXPECT_EQ(events.count("reroute"), 0);
    EXPECT_LT(engine->getNavigationDistanceRemaining(), 25.0f);
    // Leaving the route beside the hall still re-routes.
    for (int i = 0; i < 6; ++i) {
        tick(1);
        // This point is 35 m to the side of the hall. Without it, the test would also pass if
        // off-route detection were simply switched off after a checkpoint.
        fix(1000, 450);
    }
    EXPECT_EQ(events.count("reroute"), 1);
    EXPECT_STREQ(engine->getLastRerouteCause(), "off_route");
}

TEST_F(TrackingTest, AUserInsideAHallIsHeldThereUntilTheyComeOut) {
    // The way out of the hall leads to the destination F.
    AsciiFloor floor = hallWithTheWayOutAlongside();
    VenueDoc doc(floor);
    std::map<int, Data::Node> at = nodesById(floor);
    // Looking up further keys does not invalidate references into a std::map, so they can all be
    // bound at once. An id that is not on the floor would silently add a default node here.
    const Data::Node &a = at[id('A')], &c = at[id('C')], &d = at[id('D')], &e = at[id('E')], &f = at[id('F')];
    doc.pois = {poiJson(1, 1, f.getX(), f.getY(), {id('F')})};
    load(doc);
    navigateTo(a.getX() + 10.0f, a.getY(), 1, 1);
    events.clear();
    // The way out of the hall: D-E and E-F, 80 m.
    const float wayOut = 80.0f;
    // Walks a straight leg at 1.3 m a second. The end point is left out because the next leg
    // starts with it. A failing ASSERT returns from this lambda alone, so the test then carries on
    // with the next leg.
    const auto walk = [&](float x0, float y0, float x1, float y1, bool inHall) {
        const float length = std::hypot(x1 - x0, y1 - y0);
        for (float t = 0.0f; t < length; t += 13.0f) {
            tick(1);
            fix(x0 + (x1 - x0) * t / length, y0 + (y1 - y0) * t / length);
            if (!inHall) continue;
            SCOPED_TRACE(t);
            ASSERT_TRUE(engine->freezeLocationWhenTransiting()) << "held while in the hall";
            // Halfway through the hall, the nearest point of the way out has just 30 m left to F.
            // A remaining distance below 79 m would therefore mean the user had been matched to
            // the walkway; the 1 m is tolerance.
            ASSERT_GE(engine->getNavigationDistanceRemaining(), wayOut - 1.0f)
                << "the walkway alongside must not carry the user past the hall";
            ASSERT_EQ(events.lastText.find("KESTRAMAP_NAV_STEP_MSG"), std::string::npos)
                << events.lastText << ": no walking step inside the hall";
        }
    };
    walk(a.getX() + 10.0f, a.getY(), c.getX(), c.getY(), false);
    // The strict checks stop 5 m before D, because around the end of the hall the user may be
    // released.
    walk(c.getX(), c.getY(), d.getX() - 50.0f, d.getY(), true);
    walk(d.getX() - 50.0f, d.getY(), e.getX(), e.getY(), false);
    walk(e.getX(), e.getY(), f.getX(), f.getY(), false);
    EXPECT_EQ(events.count("arrival") > 0, true);
    // Rules out one cause only: a re-route for another reason would not fail the test.
    EXPECT_STRNE(engine->getLastRerouteCause(), "off_route");
}

TEST_F(TrackingTest, OneNoisyFixNearTheWayOutDoesNotTakeTheUserOutOfAHall) {
    AsciiFloor floor = hallWithTheWayOutAlongside();
    VenueDoc doc(floor);
    std::map<int, Data::Node> at = nodesById(floor);
    const Data::Node &a = at[id('A')], &c = at[id('C')], &f = at[id('F')];
    doc.pois = {poiJson(1, 1, f.getX(), f.getY(), {id('F')})};
    load(doc);
    navigateTo(a.getX() + 10.0f, a.getY(), 1, 1);
    // Ends just under 30 m into the 60 m hall, where the hold must rest on being inside the hall
    // and not on being close to either end.
    for (float x = a.getX() + 10.0f; x < c.getX() + 300.0f; x += 13.0f) {
        tick(1);
        fix(x, a.getY());
    }
    ASSERT_TRUE(engine->freezeLocationWhenTransiting()) << "half way through the hall";
    const float toGo = engine->getNavigationDistanceRemaining();
    events.clear();
    // 12 m off the hall, 8 m from the way out; then back in the hall.
    const float x = c.getX() + 310.0f;
    const struct { float x, y; } fixes[] = {{x, a.getY() + 120.0f}, {x + 13.0f, a.getY()}, {x + 26.0f, a.getY()}};
    for (const auto& p : fixes) {
        tick(1);
        fix(p.x, p.y);
        SCOPED_TRACE(p.y);
        EXPECT_TRUE(engine->freezeLocationWhenTransiting());
        // Matched to the way out, the user at 31 m past C would have 31 m left to F. While held
        // before the hall, the whole hall and the 80 m after it are still ahead.
        EXPECT_GE(engine->getNavigationDistanceRemaining(), toGo - 0.5f) << "the route start stays before the hall";
        EXPECT_EQ(events.lastText.find("KESTRAMAP_NAV_STEP_MSG"), std::string::npos) << events.lastText;
        // The way out runs against the hall, so a user wrongly placed on it would seem to be
        // walking the wrong way.
        EXPECT_NE(events.lastText, "en:KESTRAMAP_ERROR_WRONG_DIRECTION");
    }
    EXPECT_EQ(events.count("reroute"), 0);
}

TEST_F(TrackingTest, ADestinationAtTheFarEndOfAHallIsArrivedAtInTheHall) {
    // Security B-C, then a 60 m immigration hall C-D that ends at the destination D.
    AsciiFloor floor(pad("A--B--C-----D\n"), 1, kTenMetreCells);
    floor.setType('B', 'C', 13).setType('C', 'D', 9);
    VenueDoc doc(floor);
    std::map<int, Data::Node> at = nodesById(floor);
    const Data::Node &a = at[id('A')], &d = at[id('D')];
    doc.pois = {poiJson(1, 1, d.getX(), d.getY(), {id('D')})};
    load(doc);
    navigateTo(a.getX() + 10.0f, a.getY(), 1, 1);
    events.clear();
    const float y = a.getY();
    for (float x = a.getX() + 10.0f; x < d.getX(); x += 13.0f) {
        tick(1);
        fix(x, y);
        // Arrival is reported within 20 m. The limit of 25 m leaves a margin, and between the two
        // distances nothing is asserted.
        if (d.getX() - x > 250.0f) {
            ASSERT_EQ(events.count("arrival"), 0) << "still " << d.getX() - x << " to go";
        }
    }
    // The hall ends at the destination, so there is no way on whose fixes could release the hold.
    // Arrival has to come through while the user merely stands at D.
    for (int standing = 0; standing < 3; ++standing) {
        tick(1);
        fix(d.getX(), y);
    }
    EXPECT_GT(events.count("arrival"), 0);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_ARRIVED_DEST");
    EXPECT_EQ(events.count("reroute"), 0);
}

TEST_F(TrackingTest, AWalkwayOverToAnotherFloorMapIsNoOffRouteReroute) {
    // B on map 1 and C on map 2 are joined by a 60 m walkway (a bridge to
    // another building): fixes on it keep map 1 until the far end.
    AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
    floor.addFloor(pad("             C-----D\n"), 2);
    floor.connect('B', 'C', 12, 45.0);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 2, 2000, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    events.clear();
    // The last of these fixes is at x 1398, just short of C at x 1400, and still reports map 1.
    for (float x = 150.0f; x < 1400.0f; x += 13.0f) {
        tick(1);
        fix(x, 100);
    }
    EXPECT_EQ(events.count("reroute"), 0) << "still on the bridge";
    tick(1);
    fix(1400, 100, 2);
    // The link is of type 12, and crossing it is not held as a ride. The first fix on map 2 is
    // thus an ordinary floor change, where the lift ride further down arrives without a re-route.
    EXPECT_EQ(events.count("reroute"), 1);
    EXPECT_STREQ(engine->getLastRerouteCause(), "floor_change");
}

TEST_F(TrackingTest, ACheckpointIsLeftAtTheHostsLeaveDistanceAlsoInTheArScene) {
    // Held at a security check, the user steps back to 27 m before it, still
    // inside its 30 m hold: left (and re-routed) with the default 25 m, held
    // with a host value of 29, whichever scene is running.
    struct Case {
        bool arScene;
        float leaveDistance;
        bool left;
    };
    const Case cases[] = {{false, 25.0f, true}, {true, 25.0f, true}, {false, 29.0f, false}, {true, 29.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AR " << c.arScene << ", leave " << c.leaveDistance);
        bool ar = false;
        Engine::setMapViewReaders({[] { return false; }, [&ar] { return ar; }});
        CoreEngine::Config config;
        config.transitLeaveDistance = c.leaveDistance;
        engine->setConfig(config);

        AsciiFloor floor(pad("A-----B--C-----D\n"), 1, kTenMetreCells);
        floor.setType('B', 'C', 13);
        VenueDoc doc(floor);
        doc.pois = {poiJson(1, 1, 1600, 100, {id('D')})};
        load(doc);
        // The engine is reused, so the route, mode and transit of the case before must not reach
        // into this one.
        engine->clearSearchResult();
        engine->setMapMode(CoreEngine::MAP_MODE_FREE);
        navigateTo(150, 100, 1, 1);
        fix(600, 100);
        ASSERT_TRUE(engine->isTransiting);

        // Set only once the check holds the user, so a case varies the scene for leaving the check
        // and not for entering it.
        ar = c.arScene;
        events.clear();
        tick(5);
        // B is at x 700, so this is 27 m before the check: past a leave distance of 25 m, within
        // one of 29 m.
        fix(430, 100);
        EXPECT_EQ(events.count("reroute"), c.left ? 1 : 0);
        EXPECT_EQ(engine->isTransiting, !c.left);
        // The reader refers to this pass's local variable, so it is removed before that variable
        // goes out of scope.
        Engine::setMapViewReaders({});
    }
}

TEST_F(TrackingTest, ALiftRideHoldsTheDotUntilAFixOnTheTargetFloor) {
    AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
    floor.addFloor(pad("      C-----D\n"), 2);
    floor.connect('B', 'C', 6, 30.0);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 2, 1300, 100, {id('D')})};
    load(doc);
    navigateTo(150, 100, 1, 1);
    // The lift at B is 5 m ahead, near enough to start the ride. The event names type 6, from map
    // 1 to map 2.
    fix(650, 100);
    ASSERT_TRUE(engine->isTransiting);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_STEP_LIFT_UP_TO L2");
    EXPECT_EQ(events.lastTransit, (std::vector<int>{6, 1, 2, 0, 1, 0, 0}));

    // Waiting for the car on the boarding floor: held, no re-route.
    events.clear();
    tick(5);
    fix(690, 100, 1);
    EXPECT_EQ(events.count("reroute"), 0);
    EXPECT_TRUE(engine->isTransiting);
    EXPECT_EQ(here()->getMapId(), 1);
    EXPECT_EQ(events.lastText, "en:KESTRAMAP_NAV_STEP_LIFT_UP_TO L2");

    tick(30);
    // A fix on the floor the ride leads to ends it. The position is taken as it is, 2 m past C,
    // and the route goes on from there, so the change of map causes no re-route.
    fix(720, 100, 2);
    EXPECT_FALSE(engine->isTransiting);
    EXPECT_EQ(here()->getMapId(), 2);
    EXPECT_NEAR(here()->x, 720.0f, 0.01f);
    EXPECT_EQ(events.count("reroute"), 0);
    EXPECT_EQ(events.lastTransit, (std::vector<int>{1, 0, -1, -1, 1, -1, -1}));
    EXPECT_EQ(engine->getPathResult().nodes.front().current->getId(), -999);
    fix(750, 100, 2);
    // From x 750 to D at x 1300 there are 55 m.
    EXPECT_NEAR(engine->getNavigationDistanceRemaining(), 55.0f, 0.01f) << "the figures follow on floor 2";
}

TEST_F(TrackingTest, FiguresAddUpTheLegsAhead) {
    loadCorridor();
    navigateTo(200, 100, 1, 1);
    // Two legs add up here: 50 m from x 200 to B and 30 m from B to C. The time comes to 8 for 80
    // m and to 2 for the last 20 m, the same rate for both.
    EXPECT_NEAR(engine->getNavigationTotalDistance(), 80.0f, 0.01f);
    EXPECT_NEAR(engine->getNavigationTotalTime(), 8.0f, 0.01f);
    fix(800, 100);
    EXPECT_NEAR(engine->getNavigationDistanceRemaining(), 20.0f, 0.01f);
    EXPECT_NEAR(engine->getNavigationTimeRemaining(), 2.0f, 0.01f);
    EXPECT_NEAR(engine->getNavigationTotalDistance(), 80.0f, 0.01f) << "totals belong to the request";
    EXPECT_FALSE(engine->isApiNavigationTime());
}

TEST_F(TrackingTest, ANearbyPromotionIsAnnouncedOnce) {
    AsciiFloor floor(pad("A-----B\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    // POI 51 lies exactly where the user will stand, but on map 2, and promotion 9 lists it first.
    // A lookup that ignored the floor would announce it in place of POI 50.
    doc.pois = {poiJson(50, 1, 280, 100, {id('A')}), poiJson(51, 2, 200, 100, {id('A')})};
    // Promotion 9 alone may be announced. Number 8 has the user within its 50 m at both places but
    // is of type 1, and number 7 has a radius of 0.
    doc.promotions = {R"({"id":9,"promotion_type":2,"reference_ids":[51,50],"active_radius":10})",
                      R"({"id":8,"promotion_type":1,"reference_ids":[50],"active_radius":50})",
                      R"({"id":7,"promotion_type":2,"reference_ids":[50],"active_radius":0})"};
    load(doc);
    fix(600, 100);
    EXPECT_EQ(events.count("promo"), 0) << "32 m away";
    fix(200, 100);
    fix(210, 100);
    EXPECT_EQ(events.count("promo(9,50)"), 1) << "8 m away, announced once; POI 51 is on another floor";
    EXPECT_EQ(events.count("promo"), 1);
}

TEST_F(TrackingTest, IndexedAndScannedLookupsGiveTheSameWalk) {
    AsciiFloor floor(pad("A-----B-----C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.areas = {areaJson(1, "West", 0, 0, 650, 200, "W"), areaJson(2, "East", 650, 0, 1400, 200, "E")};
    doc.pois = {poiJson(1, 1, 1300, 100, {id('C')}), poiJson(60, 1, 900, 100, {id('B')})};
    doc.promotions = {R"({"id":3,"promotion_type":2,"reference_ids":[60],"active_radius":10})"};
    load(doc);
    std::vector<std::vector<std::string>> runs;
    for (bool indexed : {true, false}) {
        // Engine and recorder are new for each run, so nothing announced or remembered in the
        // first can change the second.
        CoreEngine walker;
        RecordingCallback seen;
        walker.setCallback(&seen);
        if (!indexed) walker.setVenueLookups(std::make_shared<ScannedVenueLookups>());
        // A constant heading keeps guidance that depends on it the same in both runs, leaving the
        // lookups as the only difference.
        walker.setBearingReader([] { return 90.0f; });
        walker.onIndoorLocationUpdate(1, CoreEngine::SPLocation(150, 100, 0, 1));
        ASSERT_FALSE(walker.searchPathByPOI(-1, 1, -1, true).empty());
        walker.setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
        for (float x = 200; x <= 1300; x += 50) walker.onIndoorLocationUpdate(1, CoreEngine::SPLocation(x, 100, 0, 1));
        EXPECT_EQ(walker.getCurrentAreaName(), "East");
        runs.push_back(seen.events);
    }
    // Compares the full event lists, so order and repeats must agree as well as content.
    EXPECT_EQ(runs[0], runs[1]);
    // Two runs that found no promotion would also be equal. POI 60 lies on the path at x 900, so
    // its promotion must really have been found.
    EXPECT_GT(std::count(runs[0].begin(), runs[0].end(), "promo(3,60)"), 0);
}

} // namespace
} // namespace Velm::Testing
