// Route requests: the user's position spliced into the search, the rules that
// drop paths and routes, POI requests, re-routing limits, clearing and reset.
#include <gtest/gtest.h>

#include "routing/VertexMap.h"
#include "support/LogCapture.h"
#include "EngineFixture.h"

namespace Velm::Testing {
namespace {

// Draws small floors as text, loads them as a venue and sends route requests to the engine, then
// checks the returned routes, the state the engine keeps and the events it sends. A typical test
// builds a VenueDoc, calls load, places the user with fix and only then searches, since a search
// from the user needs a position. In these drawings column c lies at x = 100 + 100c and one cell
// is 10 m of walking, which is where the expected distances come from. Source -1 means the user's
// position; other sources and targets are node or POI ids.
constexpr AsciiFloor::Options kTenMetreCells{100.0f, 0.01, 0.1, 30};

// Adds nothing to EngineFixture; it names the suite and is the base of the customs fixture below.
class RouteRequestTest : public EngineFixture {};

// A is at x = 400 and B at x = 1000, so a user at x = 600 is a third of the way along. The fix
// lies 10 units beside the walkway and must still be joined to it.
TEST_F(RouteRequestTest, StartsFromThePositionWithAPartialLegNeverTheWholeWalkway) {
    // The user stands a third of the way along A-B; the goal is beyond A.
    AsciiFloor floor(pad("C--A-----B\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 100, 100, {id('C')})};
    load(doc);
    fix(600, 110);

    const auto results = engine->searchPathByPOI(-1, 1, -1, true);
    ASSERT_FALSE(results.empty());
    for (const auto& r : results) {
        ASSERT_GE(r.nodes.size(), 2u);
        // The spliced start vertex has id -999, whereas getLastSourceId reports -1 for the same
        // start. The two ids are not interchangeable.
        EXPECT_EQ(r.nodes[0].current->getId(), -999);
        for (size_t i = 0; i + 1 < r.nodes.size(); ++i) {
            const int a = r.nodes[i].current->getId(), b = r.nodes[i + 1].current->getId();
            // Looks at neighbouring nodes in both directions, because a route through the whole
            // edge A-B would count a stretch the user is not walking.
            EXPECT_FALSE((a == id('A') && b == id('B')) || (a == id('B') && b == id('A')))
                << "the walkway the user stands on is replaced by its two halves";
        }
    }
    EXPECT_EQ(results[0].nodes[1].current->getId(), id('A'));
    EXPECT_EQ(results[0].nodes.back().current->getId(), id('C'));
    EXPECT_EQ(engine->getLastDestinationId(), id('C'));
    EXPECT_EQ(engine->getLastSourceId(), -1);
    // From x = 600 back to A at x = 400 is 20 m, then three cells from A to C are 30 m.
    EXPECT_NEAR(engine->getNavigationTotalDistance(), 20.0f + 30.0f, 0.01f);
}

// Customs first, departure immigration after it: such a route is never offered.
class CustomsBeforeImmigrationTest : public RouteRequestTest {
protected:
    // Overriding replaces the inherited set-up, so it is called explicitly before the floor is
    // loaded.
    void SetUp() override {
        RouteRequestTest::SetUp();
        // A-B-D is the short way but crosses customs (A-B) then immigration (B-D);
        // A-C-D is longer and clean.
        AsciiFloor floor(pad("A--B--D\n"
                             "|     |\n"
                             "C-----E\n"),
                         1, kTenMetreCells);
        // Type 14 is customs and 9 is immigration. A-B-D is 60 m against 20 + 60 + 20 = 100 m
        // through C and E, so the forbidden order lies on the route a search finds first.
        floor.setType('A', 'B', 14).setType('B', 'D', 9);
        VenueDoc doc(floor);
        load(doc);
    }
};

// k limits the paths taken from the search, not the routes that pass the rules. A caller asking
// for one route can therefore get none although a permitted one exists, as the request for three
// shows.
TEST_F(CustomsBeforeImmigrationTest, TheRejectedPathStillCountsTowardsK) {
    const auto one = engine->searchPath(id('A'), id('D'), 1, true, "");
    EXPECT_TRUE(one.empty()) << "k = 1 takes the best path, rejects it, and stops";

    const auto three = engine->searchPath(id('A'), id('D'), 3, true, "");
    ASSERT_FALSE(three.empty());
    for (const auto& r : three) {
        EXPECT_FALSE(r.isIntersectPathType(14) && r.isIntersectPathType(9));
    }
    EXPECT_EQ(three[0].nodes[1].current->getId(), id('C'));
}

TEST_F(RouteRequestTest, QueueKeysOfAnotherImmigrationHallAreDropped) {
    // The quick way from A to B passes the immigration hall North (C-D).
    AsciiFloor floor(pad("A-----B\n"
                         "|     |\n"
                         "C     D\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    // Ids 3 and 4 are the nodes C and D, so this path closes the gap in the lower row. Its
    // distance is 1, making the way through the hall 20 + 1 + 20 against 60 along the top.
    doc.extraPaths = {R"({"id":90,"path_type_id":9,"start_node_id":3,"end_node_id":4,"computed_distance":1,)"
                      R"("computed_duration":1,"computed_disability_distance":1,"computed_disability_duration":1,)"
                      R"("queue_key":"DEP_IMM@North"})"};
    load(doc);

    // The area key is compared with the part of queue_key after the @. South differs from North
    // and drops the path, North keeps it, and an empty key filters nothing.
    struct Case {
        const char* areaKey;
        bool usesHall;
    };
    const Case cases[] = {{"South", false}, {"North", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areaKey);
        // Created inside the loop so that each case sees only its own log lines.
        LogCapture logs;
        const auto results = engine->searchPath(id('A'), id('B'), 1, true, c.areaKey);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].isIntersectPathType(9), c.usesHall);
        // The message is matched as literal text, uneven spacing included, and must appear exactly
        // when the path was dropped.
        EXPECT_EQ(logs.contains("CP_LOG filter pathId = 90, area= North, queueTimekey - DEP_IMM@North"), !c.usesHall);
    }
}

// Unlike the test above, there is no way round the hall here. When filtering by area would leave
// nothing, the request still answers with the route through the hall.
TEST_F(RouteRequestTest, AnAreaKeyThatLeavesNoRouteDoesNotTakeTheRouteAway) {
    // The only way from A to B is through the hall North (C-D). The key is the
    // area around the user, which need not name an immigration hall at all.
    AsciiFloor floor(pad("A     B\n"
                         "|     |\n"
                         "C     D\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.extraPaths = {R"({"id":90,"path_type_id":9,"start_node_id":3,"end_node_id":4,"computed_distance":1,)"
                      R"("computed_duration":1,"computed_disability_distance":1,"computed_disability_duration":1,)"
                      R"("queue_key":"DEP_IMM@North"})"};
    load(doc);

    for (const char* key : {"South", "T1_L7"}) {
        SCOPED_TRACE(key);
        const auto results = engine->searchPath(id('A'), id('B'), 1, true, key);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].isIntersectPathType(9));
    }
}

// The search structure is kept between requests: a live queue time and a
// reload each change what the next request (a one-route one, as a re-route,
// reusing what the last learned) finds.
TEST_F(RouteRequestTest, RequestsFollowQueueTimesAndReloads) {
    // A-B is quick through a queue (type 9); the corridor A-C-D-B is the long way round.
    AsciiFloor floor(pad("A-----B\n"
                         "|     |\n"
                         "C-----D\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    // The queue path joins A and B beside the drawn walkway, so a route without the queue remains
    // when the queue grows long. Its queue_key is what the live time updates below refer to.
    doc.extraPaths = {R"({"id":90,"path_type_id":9,"start_node_id":)" + std::to_string(id('A')) + R"(,"end_node_id":)" +
                      std::to_string(id('B')) +
                      R"(,"computed_distance":1,"computed_duration":1,"computed_disability_distance":1,)"
                      R"("computed_disability_duration":1,"queue_key":"T1DEP@North"})"};
    load(doc);
    // Asks for one route afresh on every call, and an empty answer counts as not going through the
    // queue.
    auto viaQueue = [&] {
        const auto r = engine->searchPath(id('A'), id('B'), 1, true, "");
        return !r.empty() && r[0].isIntersectPathType(9);
    };
    EXPECT_TRUE(viaQueue());
    EXPECT_TRUE(viaQueue()) << "the same destination again";
    // Raises the time for this key from 1 to 500 without reloading the venue; the next request
    // must already weigh the path with the new time.
    DataManager::getInstance()->updatePathTime("T1DEP@North", 500.0f, false, true);
    EXPECT_FALSE(viaQueue()) << "a long queue now";
    DataManager::getInstance()->updatePathTime("T1DEP@North", 1.0f, false, true);
    EXPECT_TRUE(viaQueue()) << "the queue is short again";
    load(doc);
    EXPECT_TRUE(viaQueue()) << "after a reload";
}

// The POI can be reached at C, 60 m from the user, or at D, 90 m away. Routes to both nodes
// compete in one list, and k = 3 caps that list as a whole, not the routes per node.
TEST_F(RouteRequestTest, APoiWithTwoNodesYieldsAtMostKOfTheBestRoutes) {
    AsciiFloor floor(pad("A--B--C--D\n"
                         "|        |\n"
                         "E--------F\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(7, 1, 700, 100, {id('C'), id('D')})};
    load(doc);

    const auto results = engine->searchPathFromPOIToPOI(0, 7, 3);
    EXPECT_TRUE(results.empty()) << "an unknown start POI gives nothing";

    fix(100, 100);
    const auto found = engine->searchPathByPOI(-1, 7, 3, true);
    ASSERT_EQ(found.size(), 3u);
    // Weights may be equal but must never fall from one route to the next.
    for (size_t i = 1; i < found.size(); ++i) EXPECT_LE(found[i - 1].weight, found[i].weight);
    EXPECT_EQ(found[0].nodes.back().current->getId(), id('C'));
    EXPECT_EQ(engine->getAllPathResult().size(), 3u);
    EXPECT_EQ(engine->getDestination().getId(), 7);
    EXPECT_FALSE(engine->getRouteStepIndictors().empty());
}

// With the last argument false the caller still gets the routes, but the engine holds no current
// route or destination node and sends one clear event.
TEST_F(RouteRequestTest, KeepFalseReturnsRoutesButLeavesNoneInTheEngine) {
    AsciiFloor floor(pad("A--B--C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(3, 1, 700, 100, {id('C')})};
    load(doc);
    listen();
    fix(100, 100);

    const auto results = engine->searchPathByPOI(-1, 3, -1, false);
    EXPECT_FALSE(results.empty());
    EXPECT_TRUE(engine->getPathResult().nodes.empty());
    EXPECT_EQ(engine->getLastDestinationId(), -1);
    EXPECT_EQ(events.count("clear"), 1);
    EXPECT_FALSE(engine->getAllPathResult().empty()) << "clearing keeps the result list";
}

// The two failures differ: POI 99 does not exist, so the destination stays 3, while POI 4 exists
// without nodes and becomes the destination although no route leads there. The current route
// survives both.
TEST_F(RouteRequestTest, UnknownOrNodelessPoisChangeNothingButTheDestination) {
    AsciiFloor floor(pad("A--B\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(3, 1, 400, 100, {id('B')}), poiJson(4, 1, 100, 100, {})};
    load(doc);
    fix(100, 100);
    ASSERT_FALSE(engine->searchPathByPOI(-1, 3, -1, true).empty());
    // auto without a reference takes a copy, so the final comparison is with the route as it was
    // before the failed requests.
    const auto before = engine->getPathResult();

    EXPECT_TRUE(engine->searchPathByPOI(-1, 99, -1, true).empty());
    EXPECT_EQ(engine->getDestination().getId(), 3);
    EXPECT_TRUE(engine->searchPathByPOI(-1, 4, -1, true).empty());
    EXPECT_EQ(engine->getDestination().getId(), 4);
    EXPECT_TRUE(engine->getPathResult() == before);
}

// The start POI has two nodes: A is 90 m from D and B is 60 m. With k = 1 only the shorter pair
// B-D is left, and the engine records node ids as source and destination but the POI id as its
// destination POI.
TEST_F(RouteRequestTest, PoiToPoiRoutesBetweenEveryPairOfNodes) {
    AsciiFloor floor(pad("A--B--C--D\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 100, 100, {id('A'), id('B')}), poiJson(2, 1, 1000, 100, {id('D')})};
    load(doc);
    const auto results = engine->searchPathFromPOIToPOI(1, 2, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].from->getId(), id('B'));
    EXPECT_EQ(engine->getLastSourceId(), id('B'));
    EXPECT_EQ(engine->getLastDestinationId(), id('D'));
    EXPECT_EQ(engine->getDestination().getId(), 2);
    EXPECT_NEAR(engine->getNavigationTotalDistance(), 60.0f, 0.01f);
}

// Only a search from the user replaces the walkway under them. Here the fix at x = 550 lies
// between B at 400 and C at 700, yet the route must pass B and C as whole nodes, 90 m in all.
TEST_F(RouteRequestTest, PoiToPoiRoutesKeepTheWalkwayTheUserStandsOn) {
    // The user stands on B-C; a trip between two POIs still walks along it.
    AsciiFloor floor(pad("A--B--C--D\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(1, 1, 100, 100, {id('A')}), poiJson(2, 1, 1000, 100, {id('D')})};
    load(doc);
    fix(550, 105);
    const auto results = engine->searchPathFromPOIToPOI(1, 2, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(routeIds(), (std::vector<int>{id('A'), id('B'), id('C'), id('D')}));
    EXPECT_NEAR(engine->getNavigationTotalDistance(), 90.0f, 0.01f);
}

TEST_F(RouteRequestTest, RerouteWaitsForTheToleranceAndTheInterval) {
    AsciiFloor floor(pad("A--B--C\n"), 1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(3, 1, 700, 100, {id('C')})};
    load(doc);
    listen();
    fix(100, 100);
    ASSERT_FALSE(engine->searchPathByPOI(-1, 3, -1, true).empty());
    // Drops what the first search sent, so the counts below come from re-routes alone.
    events.clear();

    // Counting calls 1..4 only count (tolerance 3); the fifth may search.
    for (int call = 1; call <= 4; ++call) {
        engine->reroute(1, false);
        EXPECT_EQ(events.count("reroute"), 0) << call;
    }
    EXPECT_EQ(engine->getRerouteCount(), 4);
    // The count stands at 4, above the tolerance of 3, so this call searches and sets the count
    // back to 0.
    engine->reroute(1, false);
    EXPECT_EQ(events.count("reroute"), 1);
    EXPECT_EQ(engine->getRerouteCount(), 0);

    // Right after a re-route the interval holds the next one back.
    for (int call = 0; call < 5; ++call) engine->reroute(1, false);
    EXPECT_EQ(events.count("reroute"), 1);
    // Time now stands exactly at the interval of 3. The limit is strict, so only the further tick
    // below lets a re-route through.
    tick(3);
    engine->reroute(1, false);
    EXPECT_EQ(events.count("reroute"), 1) << "exactly the interval is not more than it";
    tick(1);
    // One call is enough here because the calls held back by the interval kept their count; had
    // they reset it, the tolerance would block this one.
    engine->reroute(1, false);
    EXPECT_EQ(events.count("reroute"), 2);

    engine->reroute(1, true);
    EXPECT_EQ(events.count("reroute"), 3) << "a forced re-route ignores both limits";
}

TEST_F(RouteRequestTest, ChoosingClearingAndResetting) {
    AsciiFloor floor(pad("A--B--C\n"
                         "|     |\n"
                         "D-----E\n"),
                     1, kTenMetreCells);
    VenueDoc doc(floor);
    doc.pois = {poiJson(3, 1, 700, 100, {id('C')})};
    load(doc);
    listen();
    fix(100, 100);
    const auto results = engine->searchPathByPOI(-1, 3, -1, true);
    // The direct way and the way round through D and E. This must be an ASSERT, because results[1]
    // is read next.
    ASSERT_GE(results.size(), 2u);

    engine->setCurrentPathResult(1);
    EXPECT_TRUE(engine->getPathResult() == results[1]);
    // Nothing of a newly chosen route has been walked, so the remaining time equals the total.
    EXPECT_FLOAT_EQ(engine->getNavigationTotalTime(), engine->getNavigationTimeRemaining());
    // Indexes outside the result list are ignored and leave the earlier choice in place.
    engine->setCurrentPathResult(7);
    engine->setCurrentPathResult(-1);
    EXPECT_TRUE(engine->getPathResult() == results[1]);

    // Moves the mode and the overview flag off their reset values, so the checks after resetEngine
    // have something to detect. The events are cleared afterwards to leave only what the reset
    // sends.
    engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    engine->setEnableOverViewMode(true);
    events.clear();
    engine->resetEngine();
    EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_INITIAL);
    EXPECT_FALSE(engine->isEnableCompass());
    EXPECT_FALSE(engine->isEnableOverViewMode());
    EXPECT_EQ(engine->getCurrentNavitaionStep(), 0);
    EXPECT_TRUE(engine->getPathResult().nodes.empty());
    EXPECT_TRUE(engine->getRouteStepIndictors().empty());
    EXPECT_EQ(engine->getDestination().getId(), 3) << "the destination outlives a clear";
    EXPECT_EQ(events.events, std::vector<std::string>{"clear"}) << "reset sends no map mode event";
}

// The callback calls back into the engine while clearSearchResult is still running. If the
// engine's lock could not be taken again by the same thread, this test would hang instead of
// failing.
TEST_F(RouteRequestTest, ClearingSendsItsEventUnderTheEngineMutexWithoutDeadlock) {
    struct ReadsIndicators : RecordingCallback {
        CoreEngine* engine = nullptr;
        // 99 cannot be the answer after a clear, so reading 0 at the end proves that the callback
        // ran and its call into the engine returned.
        size_t seen = 99;
        void onClearSearchResult() override { seen = engine->getRouteStepIndictors().size(); }
    } reader;
    reader.engine = engine.get();
    engine->setCallback(&reader);
    engine->clearSearchResult();
    EXPECT_EQ(reader.seen, 0u);
}

// No fix is sent, so the search has no floor on which to join the user to the walkways and must
// return an empty list. The second request names a POI the venue lacks and is empty as well.
TEST_F(RouteRequestTest, APositionOffTheNetworkFindsNoRoute) {
    // The walkways are on floor 5; the user's position is on none.
    VenueDoc doc(AsciiFloor(pad("A--B\n"), 5, kTenMetreCells));
    load(doc);
    EXPECT_TRUE(engine->searchPath(-1, id('B'), 1, true, "").empty());
    EXPECT_TRUE(engine->searchPathByPOI(-1, 12345, 1, true).empty());
}

} // namespace
} // namespace Velm::Testing
