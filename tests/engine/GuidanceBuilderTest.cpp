// The guidance decisions called directly on small hand-built routes: no venue,
// no engine, no host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandRoute.h"
#include "engine/GuidanceBuilder.h"
#include "engine/WrongWayCheck.h"
#include "routing/Edge.h"
#include "routing/VertexMap.h"

namespace Velm::Engine {
namespace {

using Routing::BaseEdge;
using Routing::Edge;
using Routing::PathNode;
using Routing::Vertex;

// Area lookup for the tests that make no claim about areas: whatever the point, it answers a
// default-made Data::Area.
Data::Area noArea(float, float) { return Data::Area(); }

// Each case puts the user on the first stop and asks for one step. The three cases that face along
// the first leg all use heading 180, so only the shape of the route can change their text and
// icon. The last repeats the straight route and turns only the heading.
TEST(GuidanceBuilderTest, TheWalkingStepFollowsTheNextBendAndTheHeading) {
    struct Case {
        const char* why;
        std::vector<HandRoute::Stop> stops;
        float heading;
        // The expected texts are message keys, not phrases in a language, so the check doesn't
        // depend on a translation.
        std::string key;
        std::string icon;
    };
    // Venue points have y down. Facing along the first leg is a heading of
    // 360 - bearing(next point -> user): 180 when walking +y (down the floor plan).
    const Case cases[] = {
        {"straight on",
         {{0, 0, 1}, {0, 100, 1}, {0, 200, 1}, {0, 300, 1}},
         180.0f,
         "KESTRAMAP_NAV_STEP_MSG_STRAIGHT",
         "nav_icon_straight@2x"},
        {"walking down the plan, a bend towards -x is a right turn",
         {{0, 0, 1}, {0, 100, 1}, {-100, 100, 1}, {-200, 100, 1}},
         180.0f,
         "KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT",
         "icon_nav_right@2x"},
        {"and one towards +x a left turn",
         {{0, 0, 1}, {0, 100, 1}, {100, 100, 1}, {200, 100, 1}},
         180.0f,
         "KESTRAMAP_NAV_STEP_MSG_TURN_LEFT",
         "icon_nav_left@2x"},
        {"facing back: wrong way, icon left alone",
         {{0, 0, 1}, {0, 100, 1}, {0, 200, 1}, {0, 300, 1}},
         0.0f,
         "KESTRAMAP_ERROR_WRONG_DIRECTION",
         ""},
    };
    for (const Case& c : cases) {
        HandRoute route(c.stops, {BaseEdge::WALKWAY, BaseEdge::WALKWAY, BaseEdge::WALKWAY});
        // A new look-ahead for each case, so nothing written to it by one route can be read by the
        // next.
        TransitLookAhead state;
        const float heading = c.heading;
        const auto step = GuidanceBuilder::approach(
            route.nodes, route.vertices[0], [heading] { return heading; }, noArea, 1.0, state);
        EXPECT_EQ(step.key, c.key) << c.why;
        EXPECT_EQ(step.icon, c.icon) << c.why;
        // With only walkway legs ahead the look-ahead must report no transit: the type is WALKWAY
        // and the map id 0. This holds for the wrong-way case too.
        EXPECT_EQ(state.transitType, BaseEdge::WALKWAY) << c.why;
        EXPECT_EQ(state.transitMapId, 0) << c.why;
    }
}

// The check outlives the single call: it is made once and passed to every update, with nextFix()
// marking where a new fix begins. Facing back at fix 1 gives no warning, and at fix 2 it does. Fix
// 3 faces along the route and breaks the run, so fix 4 counts as a first again and only fix 5
// warns.
TEST(GuidanceBuilderTest, WithACheckTheWrongWayWaitsForASecondFixInARow) {
    HandRoute route({{0, 0, 1}, {0, 100, 1}, {0, 200, 1}, {0, 300, 1}},
                    {BaseEdge::WALKWAY, BaseEdge::WALKWAY, BaseEdge::WALKWAY});
    TransitLookAhead state;
    WrongWayCheck check;
    // Headings at fixes 1, 1 again (a second update for the same fix), 2, 3, 4 and 5.
    const struct {
        // False means guidance is asked again within the same fix. Such a repeat must not count as
        // the second fix in a row, or the second update here would already warn.
        bool newFix;
        float heading;
        bool warned;
    } updates[] = {{true, 0.0f, false},   {false, 0.0f, false}, {true, 0.0f, true},
                   {true, 180.0f, false}, {true, 0.0f, false},  {true, 0.0f, true}};
    int fix = 0;
    for (const auto& u : updates) {
        // nextFix() has to come before the approach() call it belongs to, since that call is
        // judged as part of the new fix.
        if (u.newFix) {
            check.nextFix();
            ++fix;
        }
        const float heading = u.heading;
        const auto step = GuidanceBuilder::approach(
            route.nodes, route.vertices[0], [heading] { return heading; }, noArea, 1.0, state, &check);
        // Compares two truth values, so a missing warning fails as well as one that comes too
        // early.
        EXPECT_EQ(step.key == "KESTRAMAP_ERROR_WRONG_DIRECTION", u.warned) << "fix " << fix;
    }
}

// The last argument of approach() is a veto: when it answers true, a heading against the route
// gives no wrong-way step. The test counts the calls as well as checking the result, so it fixes
// when the veto is asked and not only what it does.
TEST(GuidanceBuilderTest, AWrongWayOnALegTheRouteStartCannotFollowIsNoWrongWay) {
    HandRoute route({{0, 0, 1}, {0, 100, 1}, {0, 200, 1}, {0, 300, 1}},
                    {BaseEdge::WALKWAY, BaseEdge::WALKWAY, BaseEdge::WALKWAY});
    struct Case {
        const char* why;
        float heading;
        bool otherLeg;
        // Over two fixes, facing back asks the veto twice. It is therefore asked at the first fix
        // too, when no warning is due yet. Facing along the route asks it 0 times.
        int vetoesAsked;
        bool warned;
    };
    const Case cases[] = {
        {"facing back on the route's own leg", 0.0f, false, 2, true},
        {"facing back on a leg the route start cannot follow", 0.0f, true, 2, false},
        {"facing along the route: the veto is not asked", 180.0f, true, 0, false},
    };
    for (const Case& c : cases) {
        TransitLookAhead state;
        WrongWayCheck check;
        int asked = 0;
        const auto onOtherLeg = [&] {
            ++asked;
            return c.otherLeg;
        };
        // Overwritten at each fix, so after the loop it holds the answer of the second one, the
        // earliest that can warn.
        bool warned = false;
        for (int fix = 0; fix < 2; ++fix) {
            check.nextFix();
            const float heading = c.heading;
            warned = GuidanceBuilder::approach(
                         route.nodes, route.vertices[0], [heading] { return heading; }, noArea, 1.0, state, &check,
                         onOtherLeg)
                         .key == "KESTRAMAP_ERROR_WRONG_DIRECTION";
        }
        EXPECT_EQ(asked, c.vetoesAsked) << c.why;
        EXPECT_EQ(warned, c.warned) << c.why;
    }
}

// approach() is called here for what it writes into the look-ahead; its returned step is ignored.
// The lift leg joins stops 1 and 2, counted from 0, which share the point (0, 100) and differ only
// in floor. So the start and exit points are equal while the map ids go from 1 to 2.
TEST(GuidanceBuilderTest, TheLookAheadFindsTheLiftItsFloorsAndTheTurnAfterIt) {
    // Walk to a lift, ride from floor 1 to 2, leave it towards +x and turn down the plan (+y): a right turn.
    HandRoute route({{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {100, 100, 2}, {100, 200, 2}, {100, 300, 2}},
                    {BaseEdge::WALKWAY, BaseEdge::LIFT_UP, BaseEdge::WALKWAY, BaseEdge::WALKWAY, BaseEdge::WALKWAY});
    TransitLookAhead state;
    int areaQueries = 0;
    // Splits the plan at x = 50. The user and the lift are both at x = 0 and must get area 1; an
    // id of 2 would mean the lookup used a point beyond the lift, at x = 100.
    const auto areaAt = [&](float x, float y) {
        ++areaQueries;
        return Data::Area(x < 50 ? 1 : 2, 1, false, "", {}, Data::LocalizedText(), {});
    };
    GuidanceBuilder::approach(
        route.nodes, route.vertices[0], [] { return 180.0f; }, areaAt, 1.0, state);
    EXPECT_EQ(state.transitType, BaseEdge::LIFT_UP);
    EXPECT_EQ(state.transitStartMapId, 1);
    EXPECT_EQ(state.transitMapId, 2);
    EXPECT_EQ(state.transitStartPoint, Routing::Point(0, 100, 0));
    EXPECT_EQ(state.transitExitPoint, Routing::Point(0, 100, 0));
    EXPECT_EQ(state.typeAfterTransit, BaseEdge::WALKWAY);
    EXPECT_EQ(state.currentArea.getId(), 1);
    EXPECT_EQ(state.transitArea.getId(), 1);
    EXPECT_EQ(state.turnAfterTransit, 3) << "a right turn, as the walking step counts it";
    // Asks only that the callback was used at all. The number of lookups is left open, so it may
    // change without failing the test.
    EXPECT_GT(areaQueries, 0);
}

// approach() takes the heading as a callable and not as a number, which lets the test see whether
// it was asked for. With no heading to judge by, the step is the straight one, and the lift on the
// first leg is still found.
TEST(GuidanceBuilderTest, WithoutTwoWalkingPointsTheHeadingIsNeverRead) {
    // The route starts on the lift: nothing to compare the heading with.
    HandRoute route({{0, 100, 1}, {0, 100, 2}, {100, 100, 2}}, {BaseEdge::LIFT_UP, BaseEdge::WALKWAY});
    TransitLookAhead state;
    bool headingRead = false;
    const auto step = GuidanceBuilder::approach(
        route.nodes, route.vertices[0],
        [&] {
            headingRead = true;
            return 0.0f;
        },
        noArea, 1.0, state);
    EXPECT_FALSE(headingRead);
    EXPECT_EQ(step.key, "KESTRAMAP_NAV_STEP_MSG_STRAIGHT");
    EXPECT_EQ(state.transitType, BaseEdge::LIFT_UP);
}

// The phrasebook returns most keys unchanged, so the expected strings show which key was looked
// up. Shown and spoken lookups differ by the "say " prefix, which would reveal a text taken from
// the wrong one.
TEST(GuidanceBuilderTest, EachTransitGetsItsTextIconAndSpeech) {
    GuidanceBuilder::Phrasebook words;
    // Only the lift's phrase has a %s, so "L5" turns up in its text alone. The escalator's key has
    // no place for the floor name and comes out as it is.
    words.localized = [](const std::string& key) {
        return key == "KESTRAMAP_NAV_STEP_LIFT_UP_TO" ? "Lift to %s" : key;
    };
    words.spoken = [](const std::string& key) {
        if (key == "KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS") return std::string("level %s");
        return "say " + key;
    };
    words.speaks = true;
    struct Case {
        BaseEdge::PathType type;
        std::string text, icon, tts;
        // True for kinds that set distanceA to 0; for the others it must keep the 5 it starts
        // with.
        bool clearsDistances;
    };
    const Case cases[] = {
        {BaseEdge::LIFT_UP, "Lift to L5", "icon_nav_lift@2x", "say KESTRAMAP_NAV_STEP_LIFT_UP_TO", false},
        {BaseEdge::ESCALATOR_DOWN, "KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO", "icon_escalator_down@2x",
         "say KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO", false},
        {BaseEdge::SECURITY, "KESTRAMAP_NAV_STEP_SECURITY_CHECK", "nav_icon_immigration@2x",
         "say KESTRAMAP_NAV_STEP_SECURITY_CHECK,\n say KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING", false},
        {BaseEdge::DEPARTURE_IMMIGRATION, "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK", "nav_icon_immigration@2x",
         "say KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK,\n say KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE", true},
        {BaseEdge::SHUTTLE_BUS, "KESTRAMAP_NAV_STEP_TAKING_SHUTTLE", "nav_icon_shuttle@2x",
         "say KESTRAMAP_NAV_STEP_TAKING_SHUTTLE", true},
        // The people mover speaks its text only when its area has a name.
        {BaseEdge::PEOPLE_MOVER, "KESTRAMAP_NAV_TAKING_APM", "nav_icon_apm@2x", "before", false},
        // A plain walkway is no transit: the step stays as it was.
        {BaseEdge::WALKWAY, "before", "before", "before", false},
    };
    for (const Case& c : cases) {
        // The fields start with recognisable values, so one that transitStep() doesn't touch still
        // reads "before" afterwards.
        GuidanceBuilder::TransitStep step{"before", "sub", "before", "before", 5.0f, 6.0f};
        GuidanceBuilder::transitStep(c.type, "L5", Data::Area(), words, step);
        EXPECT_EQ(step.text, c.text) << c.type;
        EXPECT_EQ(step.icon, c.icon) << c.type;
        EXPECT_EQ(step.ttsText, c.tts) << c.type;
        EXPECT_EQ(step.distanceA, c.clearsDistances ? 0.0f : 5.0f) << c.type;
    }
    // The spoken floor name reads "level 5" in the lift's speech.
    words.spoken = [](const std::string& key) {
        return key == "KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS" ? std::string("level %s") : std::string("up to %s");
    };
    GuidanceBuilder::TransitStep step;
    GuidanceBuilder::transitStep(BaseEdge::LIFT_UP, "L5", Data::Area(), words, step);
    EXPECT_EQ(step.ttsText, "up to level 5");
}

// Compares whole lists of marks in route order, so an extra, missing or misplaced mark fails its
// case. In the lift case the floors run 1, 2, 3 but there is one lift mark, from 1 to 3, placed
// and named where the ride begins.
TEST(GuidanceBuilderTest, StepIndicatorsMarkTheEndsAndEachChangeAPersonSees) {
    using Stop = HandRoute::Stop;
    constexpr auto W = BaseEdge::WALKWAY;
    // The indicator fields these cases compare. nodeValue is not among them; the memo test below
    // compares it.
    struct Mark {
        // nextMapId is the floor a ride ends on, and equals mapId at the start and end of a route.
        // The people mover's boarding and the walk after it carry -1 instead.
        int pathType, mapId, nextMapId;
        std::string name;
        Routing::Point position;
        bool operator==(const Mark& o) const {
            return pathType == o.pathType && mapId == o.mapId && nextMapId == o.nextMapId && name == o.name &&
                   position == o.position;
        }
    };
    struct Case {
        const char* why;
        std::vector<Stop> stops;
        std::vector<BaseEdge::PathType> legs;
        std::vector<Mark> marks;
    };
    const Case cases[] = {
        {"a walk has its start and end only",
         {{0, 0, 1}, {0, 100, 1}, {100, 100, 1}},
         {W, W},
         {{W, 1, 1, "L1", {0, 0, 0}}, {W, 1, 1, "L1", {100, 100, 0}}}},
        {"two lift legs in a row are one ride, to the last floor",
         {{0, 0, 1}, {0, 100, 1}, {0, 100, 2}, {0, 100, 3}, {100, 100, 3}, {200, 100, 3}},
         {W, BaseEdge::LIFT_UP, BaseEdge::LIFT_UP, W, W},
         {{W, 1, 1, "L1", {0, 0, 0}}, {BaseEdge::LIFT_UP, 1, 3, "L1", {0, 100, 0}}, {W, 3, 3, "L3", {200, 100, 0}}}},
        {"an escalator's arrival gets no mark of its own",
         {{0, 0, 1}, {0, 100, 1}, {0, 150, 2}, {100, 150, 2}, {200, 150, 2}},
         {W, BaseEdge::ESCALATOR_UP, W, W},
         {{W, 1, 1, "L1", {0, 0, 0}},
          {BaseEdge::ESCALATOR_UP, 1, 2, "L1", {0, 100, 0}},
          {W, 2, 2, "L2", {200, 150, 0}}}},
        {"a people mover gets its boarding and the walk on after it",
         {{0, 0, 1}, {0, 100, 1}, {0, 900, 1}, {100, 900, 1}, {200, 900, 1}},
         {W, BaseEdge::PEOPLE_MOVER, W, W},
         {{W, 1, 1, "L1", {0, 0, 0}},
          {BaseEdge::PEOPLE_MOVER, 1, -1, "L1", {0, 100, 0}},
          {W, 1, -1, "L1", {100, 900, 0}},
          {W, 1, 1, "L1", {200, 900, 0}}}},
    };
    const auto mapName = [](int mapId) { return "L" + std::to_string(mapId); };
    for (const Case& c : cases) {
        HandRoute route(c.stops, c.legs);
        std::vector<Mark> marks;
        for (const auto& i : GuidanceBuilder::routeStepIndicators(route.nodes, mapName))
            marks.push_back({i.pathType, i.mapId, i.nextMapId, i.name, i.position});
        EXPECT_TRUE(marks == c.marks) << c.why;
    }
    // No nodes must give no marks, not a start and an end.
    EXPECT_TRUE(GuidanceBuilder::routeStepIndicators({}, mapName).empty()) << "an empty route";
}

// The indicators made through the memo, as the user walks on and the route is
// trimmed behind them (through rides, three lifts in a row, an escalator
// straight into a lift, a people mover), the network changes, a leg ahead
// changes kind and the language changes.
TEST(GuidanceBuilderTest, StepIndicatorsThroughTheMemoAreThePlainOnes) {
    constexpr auto W = BaseEdge::WALKWAY;
    // Eighteen stops and seventeen legs. Counted from 0, the lifts run from stop 2 to 5, the
    // escalator from 7 to 8 leads straight into the lifts from 8 to 10, the people mover runs from
    // 11 to 12 and the last escalator from 14 to 15.
    HandRoute route({{0, 0, 1},      {0, 100, 1},     {0, 200, 1},     {0, 200, 2},     {0, 200, 3},
                     {0, 200, 9},    {100, 200, 9},   {200, 200, 9},   {200, 250, 4},   {200, 250, 5},
                     {200, 250, 6},  {300, 250, 6},   {900, 250, 6},   {1000, 250, 6},  {1000, 350, 6},
                     {1000, 400, 5}, {1100, 400, 5},  {1200, 400, 5}},
                    {W, W, BaseEdge::LIFT_UP, BaseEdge::LIFT_UP, BaseEdge::LIFT_UP, W, W, BaseEdge::ESCALATOR_UP,
                     BaseEdge::LIFT_UP, BaseEdge::LIFT_UP, W, BaseEdge::PEOPLE_MOVER, W, W, BaseEdge::ESCALATOR_DOWN, W,
                     W});
    // Holds no vertices or edges of the route. It is here to be passed to the memo with its stamp,
    // and rebuildWalkwayIndex() is how the test announces a change.
    Routing::VertexMap network({}, {});
    // One vertex serves as the user's position in every round. Its address stays the same while
    // its coordinates change, so a kept answer can't be recognised by the pointer alone.
    Vertex here(Vertex::kCurrentLocationId, 0, 0, 0, 1);
    std::string language = "L";
    // Captures language by reference, so assigning "F" later changes every floor name without
    // making a new callable.
    const auto mapName = [&language](int mapId) { return language + std::to_string(mapId); };
    // The route from the user at stop `from` on, as a fix trims it.
    const auto trimmed = [&](size_t from) {
        const Vertex* stop = route.at(from);
        here.x = stop->x + 1.0f;
        here.y = stop->y + 2.0f;
        here.mapId = stop->mapId;
        std::vector<PathNode> nodes{PathNode(nullptr, &here, route.at(from))};
        nodes.front().nextPathType = W;
        nodes.insert(nodes.end(), route.nodes.begin() + static_cast<std::ptrdiff_t>(from), route.nodes.end());
        // The copied node still names the stop before it, which has been trimmed away; it must
        // point back to the user.
        nodes[1].previous = &here;
        return nodes;
    };
    const auto same = [](const std::vector<GuidanceBuilder::RouteStepIndicator>& a,
                         const std::vector<GuidanceBuilder::RouteStepIndicator>& b) {
        // Has to come first: the loop indexes b by the size of a.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].name != b[i].name || a[i].pathType != b[i].pathType || a[i].nodeValue != b[i].nodeValue ||
                !(a[i].position == b[i].position) || a[i].mapId != b[i].mapId || a[i].nextMapId != b[i].nextMapId)
                return false;
        }
        return true;
    };
    // Made outside both loops so that answers kept from earlier starts and fixes are there to be
    // wrongly reused. A new memo each round would test nothing.
    GuidanceBuilder::StepIndicatorMemo memo;
    // Stops at 16, the last stop with a leg after it, which makes 17 starts with two fixes each.
    for (size_t from = 0; from + 1 < route.nodes.size(); ++from) {
        for (int fix = 0; fix < 2; ++fix) { // trimmed, then a fix that only moves the user
            SCOPED_TRACE(testing::Message() << "from stop " << from << ", fix " << fix);
            // Only the network is announced as changed here; the route is the same, so the marks
            // must be too.
            if (from == 5 && fix == 1) network.rebuildWalkwayIndex();
            // The stamp doesn't move for this change, so the memo must notice the new names by
            // other means, or it would go on answering "L" names.
            if (from == 8 && fix == 1) language = "F";
            if (from == 11 && fix == 0) {
                // Changes the floor from 6 to 7 in the shared vertex. The nodes keep the same
                // pointers, so the rebuild on the next line is what tells of it.
                route.at(14)->mapId = 7; // a floor renumbered by hand, the network told
                network.rebuildWalkwayIndex();
            }
            // Edits the route itself, before trimmed() copies it, so the change lasts for the
            // later starts. The network is not told, and the memo has to see the new kind in the
            // nodes.
            if (from == 13 && fix == 1) route.nodes[16].nextPathType = BaseEdge::SECURITY; // a leg ahead changes kind
            std::vector<PathNode> nodes = trimmed(from);
            // Must follow trimmed(), which puts the user back at the stop plus (1, 2). From stop 0
            // the user is at (1, 2) on the first fix and at (4, 2) on the second.
            if (fix == 1) here.x += 3.0f;
            // Worked out afresh without the memo from the same nodes, so it already includes the
            // changes above and serves as the reference.
            const auto plain = GuidanceBuilder::routeStepIndicators(nodes, mapName);
            const auto kept = GuidanceBuilder::routeStepIndicators(nodes, mapName, &network, network.stamp(), memo);
            EXPECT_TRUE(same(kept, plain));
        }
    }
}

} // namespace
} // namespace Velm::Engine
