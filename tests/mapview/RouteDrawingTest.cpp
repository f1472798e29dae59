// The route on the floor map: pieces per floor, stretches per path type and
// their colours, simplification by scale, the arrows and their spacing, and
// the states in which nothing is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/MapViewFixture.h"
#include "mapview/route/ArrowAnimator.h"
#include "mapview/route/PathDrawer.h"
#include "mapview/route/ResultPathNode.h"
#include "platform/Stage.h"

namespace {

using Velm::DataManager;
using Velm::MapView::MapController;
using Velm::MapView::PathDrawer;
using Velm::MapView::ResultPathNode;
using Velm::Platform::Color4F;
using Velm::Platform::Vec2;
using Velm::Routing::PathNode;
using Velm::Routing::PathResult;
using Velm::Routing::Vertex;

// kNoColour is in the table that SetUp installs but has an empty colour, while kUnknown is left
// out of it, so the two reach the fallback colour by different ways.
constexpr int kWalkway = 1, kEscalator = 2, kRedHash = 3, kRedBare = 4, kNoColour = 5, kUnknown = 77;

// One corner of a route as the tests write it. A route of n steps has n - 1 legs, so the type of
// the last step belongs to no leg.
struct Step {
    float x, y; // floor-node points (y up); the venue has them at twice that, y down
    int map;
    int type; // of the leg leaving this step
};

// Puts a ResultPathNode on a window-sized floor node and swaps in a small table of path types.
// Tests build a route from steps, hand it to the node, and then inspect the drawer's stretches,
// the arrow holder or the rendered pixels.
class RouteDrawingTest : public Velm::Testing::MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        auto* store = DataManager::getInstance();
        // The data store is a singleton that outlives the test, so its table is kept here and put
        // back in TearDown; otherwise later tests would see these colours.
        savedTypes = store->pathTypeIndex;
        store->pathTypeIndex = {
            {kWalkway, Velm::Data::PathType(kWalkway, {}, "#0000FF", false)},
            {kEscalator, Velm::Data::PathType(kEscalator, {}, "#00FF0080", true)},
            {kRedHash, Velm::Data::PathType(kRedHash, {}, "#FF0000", false)},
            {kRedBare, Velm::Data::PathType(kRedBare, {}, "FF0000", false)},
            {kNoColour, Velm::Data::PathType(kNoColour, {}, "", false)},
        };
        scene = runScene();
        floor = Velm::Platform::Node::create();
        // route() flips y about this same height. The two must stay equal for the expected points
        // to read like the steps they came from.
        floor->setContentSize(Velm::Platform::Size(kWinWidth, kWinHeight));
        scene->addChild(floor);
        node = ResultPathNode::create();
        node->setEngine(&engine);
        floor->addChild(node);
    }
    void TearDown() override {
        DataManager::getInstance()->pathTypeIndex = savedTypes;
        node.reset();
        floor.reset();
        scene.reset();
        MapViewFixture::TearDown();
    }

    // Turns steps into the linked nodes of a search result. With y flipped and both axes doubled,
    // step (10, 100) becomes the vertex (20, (kWinHeight - 100) * 2). The result points into the
    // fixture's vertices, so it must not be used after the fixture is gone.
    PathResult route(const std::vector<Step>& steps) {
        PathResult r;
        std::vector<Vertex*> vs;
        for (const Step& s : steps) {
            // Ids go on counting from 1 across the routes of one test, so two routes never share a
            // vertex id, even where their points coincide.
            vertices.emplace_back(static_cast<int>(vertices.size()) + 1, s.x * 2, (kWinHeight - s.y) * 2, 0.0f, s.map);
            vs.push_back(&vertices.back());
        }
        for (std::size_t i = 0; i < vs.size(); ++i) {
            // The first node has no previous vertex and the last no next one; a single step would
            // have neither.
            PathNode n(i ? vs[i - 1] : nullptr, vs[i], i + 1 < vs.size() ? vs[i + 1] : nullptr);
            n.nextPathType = steps[i].type;
            r.nodes.push_back(n);
        }
        return r;
    }
    const PathDrawer& drawer() const { return *node->getDrawer(); }
    // Returns a copy, so it stays good after a redraw. The drawer gives null for an index out of
    // range, which is dereferenced here, so check the number of stretches first.
    std::vector<Vec2> points(int stretch) const { return drawer().getSubPathAtIndex(stretch)->simplifiedPoints; }

    // Pixels of the frame that are not the clear colour.
    static int paintedPixels() {
        // Counts by alpha and not by colour, which works as long as the clear colour is fully
        // transparent. Callers subtract a count taken before drawing to leave out what was there
        // already.
        const auto image = Velm::Platform::Stage::getInstance().renderToImage();
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixel(x, y).a > 0) ++n;
        return n;
    }

    std::map<int, Velm::Data::PathType> savedTypes;
    // A deque because emplace_back leaves earlier elements where they are. In a vector, growth
    // would move the vertices and leave the pointers held by the path nodes dangling.
    std::deque<Vertex> vertices;
    // Declared before the node that receives its address, so it is destroyed after it.
    Velm::Engine::CoreEngine engine;
    std::shared_ptr<Velm::Platform::Scene> scene;
    std::shared_ptr<Velm::Platform::Node> floor;
    std::shared_ptr<ResultPathNode> node;
};

TEST_F(RouteDrawingTest, ARouteOnThreeFloorsDrawsOnlyThePieceOfTheShownFloorUnlessInOverview) {
    const PathResult r = route({{10, 10, 1, kWalkway},
                                {10, 100, 1, kWalkway},
                                {50, 100, 2, kWalkway},
                                {50, 300, 2, kWalkway},
                                {80, 300, 3, kWalkway},
                                {80, 400, 3, kWalkway}});
    const auto pieces = ResultPathNode::findAllSubpath(r);
    ASSERT_EQ(pieces.size(), 3u);
    // Pieces come in walking order, here floors 1, 2 and 3 with two nodes each. The legs that
    // change floor lie inside no piece.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].nodes.size(), 2u);
        EXPECT_EQ(pieces[i].nodes.front().current->getMapId(), static_cast<int>(i) + 1);
    }

    node->drawResultPath(r, 2, 1.0f, 0.0f);
    EXPECT_EQ(node->getCurrentMapId(), 2);
    ASSERT_EQ(drawer().getNumberOfSubPath(), 1);
    EXPECT_EQ(points(0), (std::vector<Vec2>{Vec2(50, 100), Vec2(50, 300)}));
    // Only the leg from y 100 to y 300 on floor 2 counts; the legs leading to and from that floor
    // add nothing.
    EXPECT_FLOAT_EQ(drawer().getTotalLength(), 200.0f);
    EXPECT_EQ(drawer().getSubPathAtIndex(1), nullptr);
    EXPECT_EQ(drawer().getSubPathAtIndex(-1), nullptr);

    // The switch sits on a singleton, so it is turned off again at the end. The check between uses
    // EXPECT, which lets that reset run even when it fails.
    MapController::getInstance()->setEnablePathOverview(true);
    node->drawResultPath(r, 2, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 3);
    MapController::getInstance()->setEnablePathOverview(false);
}

// A stretch ends where the type of the leaving leg changes. The eight-digit colour ends in 80,
// which is 128 of 255 in alpha, and six digits give full alpha.
TEST_F(RouteDrawingTest, StretchesTakeTheirPathTypesColourAndShareTheirBoundaryPoints) {
    const Color4F red(1, 0, 0, 1), blue(0, 0, 1, 1), halfGreen(0, 1, 0, 128 / 255.0f);
    const Color4F fallback(43 / 255.0f, 160 / 255.0f, 219 / 255.0f, 1);
    struct Case {
        const char* name;
        int type;
        Color4F colour;
    } cases[] = {
        {"with number sign", kRedHash, red},       {"without number sign", kRedBare, red},
        {"alpha pair", kEscalator, halfGreen},     {"empty colour", kNoColour, fallback},
        {"no such path type", kUnknown, fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultPathNode::colorForPathType(c.type), c.colour);
    }

    // Walkway, escalator, walkway: three stretches joined end to start.
    const PathResult r = route({{10, 10, 1, kWalkway},
                                {10, 200, 1, kEscalator},
                                {200, 200, 1, kWalkway},
                                {200, 400, 1, kWalkway},
                                {300, 400, 1, kWalkway}});
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    ASSERT_EQ(drawer().getNumberOfSubPath(), 3);
    EXPECT_EQ(drawer().getSubPathAtIndex(0)->pathColor, blue);
    EXPECT_EQ(drawer().getSubPathAtIndex(1)->pathColor, halfGreen);
    EXPECT_EQ(drawer().getSubPathAtIndex(2)->pathColor, blue);
    EXPECT_EQ(points(0).back(), points(1).front());
    EXPECT_EQ(points(1).back(), points(2).front());
    EXPECT_EQ(points(0), (std::vector<Vec2>{Vec2(10, 10), Vec2(10, 200)}));
    // The walkway gives 190, the escalator 190, and the last walkway 200 + 100 round its corner,
    // 680 in all. The shared boundary points add no length.
    EXPECT_FLOAT_EQ(drawer().getTotalLength(), 190 + 190 + 200 + 100);
}

TEST_F(RouteDrawingTest, DetailFollowsTheZoom) {
    // A bend of 4 points: gone at scale 1 (tolerance 6), kept at scale 2 (tolerance 3).
    const PathResult r = route({{0, 100, 1, kWalkway}, {100, 104, 1, kWalkway}, {200, 100, 1, kWalkway}});
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(points(0).size(), 2u);
    EXPECT_FLOAT_EQ(drawer().getSimplificationEpsilon(), 6.0f);
    // Simplification leaves the source points whole, so the bend is still there for a redraw at a
    // larger scale.
    EXPECT_EQ(drawer().getSubPathAtIndex(0)->points.size(), 3u);
    node->drawResultPath(r, 1, 2.0f, 0.0f);
    EXPECT_EQ(points(0).size(), 3u);
    EXPECT_FLOAT_EQ(drawer().getScaleDivisor(), 2.0f);
    EXPECT_FLOAT_EQ(drawer().getLineWidth(), 6.0f);
}

TEST_F(RouteDrawingTest, ARepeatedPointOrARouteBackToItsStartStillDraws) {
    // Baseline taken before any route is drawn, subtracted from the later counts.
    const int empty = paintedPixels();
    const PathResult straight = route({{100, 100, 1, kWalkway}, {100, 300, 1, kWalkway}, {300, 300, 1, kWalkway}});
    node->drawResultPath(straight, 1, 1.0f, 0.0f);
    node->hideSearchPath(); // arrows off: only the band is counted
    node->showSearchPath();
    node->drawResultPath(straight, 1, 1.0f, 0.0f);
    // The node lays arrows as frames advance, so they are removed right before counting, with no
    // step in between.
    node->getArrowHolder()->removeAllChildren();
    const int band = paintedPixels() - empty;
    // Without a floor under this count, a band that drew nothing would match another empty one
    // further down and the comparison would pass.
    ASSERT_GT(band, 1000);

    // The same route with its corner twice, joined by an escalator leg of no
    // length: a stretch whose only segment has no direction.
    const PathResult repeated =
        route({{100, 100, 1, kWalkway}, {100, 300, 1, kEscalator}, {100, 300, 1, kWalkway}, {300, 300, 1, kWalkway}});
    node->drawResultPath(repeated, 1, 1.0f, 0.0f);
    ASSERT_EQ(drawer().getNumberOfSubPath(), 3);
    ASSERT_EQ(points(1).size(), 2u);
    int notFinite = 0;
    // Normalising a segment of no length divides 0 by 0, and the resulting NaN would spread into
    // the triangle corners.
    for (const Vec2& p : PathDrawer::bandTriangles(points(1), 6.0f))
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) ++notFinite;
    EXPECT_EQ(notFinite, 0);
    node->getArrowHolder()->removeAllChildren();
    // The slack is a fiftieth by integer division: for a band of 5000 pixels the counts may differ
    // by 100.
    EXPECT_NEAR(paintedPixels() - empty, band, band / 50);

    // Out and back along the same corridor: the stretch ends where it began.
    const PathResult loop =
        route({{100, 100, 1, kWalkway}, {100, 300, 1, kWalkway}, {300, 300, 1, kWalkway}, {100, 100, 1, kWalkway}});
    node->drawResultPath(loop, 1, 1.0f, 0.0f);
    // First and last point coincide, so the line between the ends has no length to measure the
    // corners against, yet both corners must survive.
    EXPECT_EQ(points(0).size(), 4u);
    // The legs are 200, 200 and a diagonal of about 283, some 683 together.
    EXPECT_GT(drawer().getTotalLength(), 600.0f);
}

TEST_F(RouteDrawingTest, NothingIsDrawnWhenHiddenDetachedEmptyOrRidingALift) {
    const PathResult r = route({{10, 10, 1, kWalkway}, {10, 200, 1, kWalkway}});
    // Hiding comes before the draw here, so the draw itself must respect it; the step then shows
    // that a frame does not bring arrows in either.
    node->hideSearchPath();
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 0);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    step(0.1f);
    EXPECT_EQ(node->getArrowHolder()->getChildrenCount(), 0u);
    node->showSearchPath();
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 1);
    EXPECT_EQ(node->getChildrenCount(), 2u);

    // An empty result replaces the stretch drawn just before instead of leaving it on show.
    node->drawResultPath(PathResult(), 1, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 0);

    auto loose = ResultPathNode::create();
    loose->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(loose->getDrawer()->getNumberOfSubPath(), 0) << "without a floor node there is nothing to draw on";

    node->clearSearhResult();
    EXPECT_TRUE(node->getRoute().empty());
    EXPECT_EQ(node->getChildrenCount(), 0u);

    // A lift fix (beacon type 4) hides the route until the next kind of fix.
    DataManager::getInstance()->parseJson(
        R"({"maps":[{"id":1,"name":"L1"}],"nodes":[{"id":1,"map_id":1,"x":20,"y":20,"z":0},)"
        R"({"id":2,"map_id":1,"x":20,"y":400,"z":0}],"paths":[{"id":1,"path_type_id":1,"start_node_id":1,)"
        R"("end_node_id":2,"computed_distance":38,"computed_duration":38}]})",
        true);
    // Both fixes use the position of node 1 on map 1, so the beacon type is the only thing that
    // differs between them. The route is drawn again after each, and that draw is what the checks
    // look at.
    engine.onIndoorLocationUpdate(4, Velm::Engine::CoreEngine::SPLocation(20, 20, 0, 1));
    ASSERT_EQ(engine.getPreviousBeaconType(), 4);
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 0);
    engine.onIndoorLocationUpdate(1, Velm::Engine::CoreEngine::SPLocation(20, 20, 0, 1));
    node->drawResultPath(r, 1, 1.0f, 0.0f);
    EXPECT_EQ(drawer().getNumberOfSubPath(), 1);
}

// Rotation is in degrees clockwise from up, and left is -90 rather than 270. A length of 100 holds
// 3 whole spacings of 30, so arrows stand at 0, 30 and 60; none is placed at 90, although it would
// still fit.
TEST_F(RouteDrawingTest, ArrowsPointAlongEachSegment) {
    struct Case {
        const char* name;
        Vec2 to;
        float rotation;
    } cases[] = {{"up", Vec2(0, 100), 0.0f},
                 {"right", Vec2(100, 0), 90.0f},
                 {"down", Vec2(0, -100), 180.0f},
                 {"left", Vec2(-100, 0), -90.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arrows = ResultPathNode::placeArrows({{Vec2(0, 0), c.to}}, 30.0f, 0.0f);
        ASSERT_EQ(arrows.size(), 3u);
        EXPECT_NEAR(arrows[0].rotation, c.rotation, 1e-3);
        EXPECT_EQ(arrows[0].position, Vec2(0, 0));
        EXPECT_NEAR(glm::length(arrows[1].position - arrows[0].position), 30.0f, 1e-4);
    }
}

TEST_F(RouteDrawingTest, ArrowSpacingCarriesAcrossSegments) {
    const float d = 10.0f;
    struct Case {
        const char* name;
        std::vector<Vec2> stretch;
        // A fraction of the spacing, not a distance: 0.9 with spacing 10 is 9 points. In the last
        // but one case the carry of 4 makes that 13, past the end of a segment 10 long.
        float phase;
        // The left-over length itself is the next segment's offset: after a segment of 4 the next
        // arrow stands 4 along, not 6.
        std::vector<Vec2> arrows;
    } cases[] = {
        // 25 long: slots at 0 and 10 (count 2); the 5 left over moves the next segment's arrows on by 5.
        {"carry",
         {Vec2(0, 0), Vec2(25, 0), Vec2(25, 30)},
         0.0f,
         {Vec2(0, 0), Vec2(10, 0), Vec2(25, 5), Vec2(25, 15), Vec2(25, 25)}},
        // Half a spacing of phase moves everything along by 5.
        {"phase", {Vec2(0, 0), Vec2(25, 0)}, 0.5f, {Vec2(5, 0), Vec2(15, 0)}},
        // A segment shorter than the spacing gets none, and its length carries.
        {"short segment", {Vec2(0, 0), Vec2(4, 0), Vec2(4, 20)}, 0.0f, {Vec2(4, 4), Vec2(4, 14)}},
        // A repeated point is no segment: the carry passes it untouched.
        {"repeated point", {Vec2(0, 0), Vec2(4, 0), Vec2(4, 0), Vec2(4, 20)}, 0.0f, {Vec2(4, 4), Vec2(4, 14)}},
        // A slot past the end of its segment is dropped.
        {"slot beyond the end", {Vec2(0, 0), Vec2(4, 0), Vec2(4, 10)}, 0.9f, {}},
        {"one point", {Vec2(0, 0)}, 0.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arrows = ResultPathNode::placeArrows({c.stretch}, d, c.phase);
        // Stops on a mismatch, since the loop below indexes both lists by the same counter.
        ASSERT_EQ(arrows.size(), c.arrows.size());
        for (std::size_t i = 0; i < arrows.size(); ++i) {
            EXPECT_NEAR(arrows[i].position.x, c.arrows[i].x, 1e-4) << i;
            EXPECT_NEAR(arrows[i].position.y, c.arrows[i].y, 1e-4) << i;
        }
    }
    // Each stretch starts its own count.
    EXPECT_EQ(
        ResultPathNode::placeArrows({{Vec2(0, 0), Vec2(4, 0)}, {Vec2(0, 0), Vec2(0, 25)}}, d, 0.0f).front().position,
        Vec2(0, 0));
}

TEST_F(RouteDrawingTest, TheNodeLaysArrowsEveryFrameAndTheyGlideOneSpacingPerSecond) {
    // The arrow image is 14 points high: spacing 35 points on screen, 17.5 floor points at scale 2.
    const PathResult r = route({{100, 100, 1, kWalkway}, {100, 300, 1, kWalkway}});
    node->drawResultPath(r, 1, 2.0f, 0.0f);
    // A step of no time lays the first arrows without moving the phase on.
    step(0.0f);
    const auto& arrows = node->getArrowHolder()->getChildren();
    // The quotient is about 11.4 and only whole spacings count.
    ASSERT_EQ(arrows.size(), 11u); // 200 / 17.5
    EXPECT_FLOAT_EQ(arrows[0]->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(arrows[0]->getRotation(), 0.0f);
    // Kept as a number because the next step lays the arrows anew; the holder's children are
    // fetched again afterwards for the same reason.
    const float first = arrows[0]->getPositionY();
    step(0.5f);
    EXPECT_NEAR(node->getArrowPhase(), 0.5f, 0.02f);
    // Measured against the phase actually reached, about 8.75 points at one half, so the looser
    // tolerance on the phase does not weaken this check.
    EXPECT_NEAR(node->getArrowHolder()->getChildren()[0]->getPositionY() - first, 17.5f * node->getArrowPhase(), 0.01f);
}

} // namespace
