// The map scene over the sample airport: floor switching, the camera per map
// mode, the position dot's timing, the indicator bubbles, touches and the
// building lookups, with the process-wide engine as the host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MapSceneFixture.h"
#include "data/DataManager.h"
#include "data/DynamicFloorData.h"
#include "mapview/MapScene.h"
#include "platform/Label.h"
#include "platform/Sprite.h"
#include "support/LogCapture.h"

namespace Velm::MapView {
namespace {

using Platform::Stage;
using Platform::Vec2;

// The helpers work on the running scene through mapScene and the process-wide Stage. dotOnScreen()
// dereferences mapScene, so a test calls startScene() before it.
class MapSceneTest : public Testing::MapSceneFixture {
protected:
    static void frames(float seconds) {
        // Time passes in whole steps of 1/60 s and a partial last step runs in full, so a wait is
        // never cut down to one large jump that would hide the states in between.
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) step(1.0f / 60.0f);
    }
    // Where the dot is drawn on screen.
    Vec2 dotOnScreen() const {
        // The dot is a child of the floor map, so its position is in that node's space and the
        // conversion adds the camera's shift, turn and zoom. The floor map is fetched on every
        // call because a floor switch replaces it.
        return mapScene->getFloorMapNode()->convertToWorldSpace(mapScene->getPositionDot()->getPosition());
    }
    static Vec2 centre() {
        const auto w = Stage::getInstance().getWinSize();
        return Vec2(w.width / 2, w.height / 2);
    }
    // Touches in view coordinates (points, origin top-left).
    static void touch(Platform::TouchPhase phase, float x, float y) {
        // Every phase uses touch id 1, so a down, its moves and its up count as one finger.
        Stage::getInstance().getEventDispatcher().dispatchTouches(phase, {{1, x, y}});
    }
    static void down(float x, float y) { touch(Platform::TouchPhase::Began, x, y); }
    static void move(float x, float y) { touch(Platform::TouchPhase::Moved, x, y); }
    static void up(float x, float y) { touch(Platform::TouchPhase::Ended, x, y); }
    // The label inside an indicator holder, or null.
    static Platform::Label* labelOf(const Platform::Node& holder) {
        // The tree is holder, then bubble, then label, and only the first child is followed at
        // each level. A placeholder without children, a plain icon, or a first grandchild that is
        // not a Label all give null.
        if (holder.getChildren().empty()) return nullptr;
        const auto& bubble = holder.getChildren().front();
        if (bubble->getChildren().empty()) return nullptr;
        return dynamic_cast<Platform::Label*>(bubble->getChildren().front().get());
    }
};

TEST_F(MapSceneTest, CreationShowsTheDefaultFloorAndRegistersWithTheController) {
    struct Counter : MapController::Callback {
        int initiated = 0;
        int coordUpdates = 0;
        void onMapSceneInitated() override { ++initiated; }
        void onMapCoordUpdate(MapCoord) override { ++coordUpdates; }
    } counter;
    // The callback is set before the scene starts, otherwise the notice sent while the scene is
    // created would go uncounted.
    MapController::getInstance()->setCallback(&counter);
    MapScene& scene = startScene();
    EXPECT_EQ(counter.initiated, 1);
    EXPECT_EQ(MapController::getInstance()->getMapScene().get(), static_cast<MapSceneInterface*>(&scene));
    EXPECT_EQ(scene.getFloors().size(), DataManager::getInstance()->maps.size());
    // Without a position: the first floor flagged default.
    int expected = 0;
    // List order decides when several floors are flagged. The search starts from 0 as "none
    // found", which the assertion after the loop rejects, so a sample without a default floor
    // cannot pass by accident.
    for (const auto& m : DataManager::getInstance()->maps)
        if (m.isDefault()) {
            expected = m.getId();
            break;
        }
    ASSERT_NE(expected, 0);
    EXPECT_EQ(scene.getCurrentFloorId(), expected);
    EXPECT_EQ(scene.getFloors()[scene.getCurrentFloorIndex()].getId(), expected);
    EXPECT_FALSE(scene.isFloorSwitching());
    EXPECT_GT(counter.coordUpdates, 0);
    // The nesting is container, floor map, dot: moving the container's content carries the dot
    // along, and the dot needs only floor coordinates.
    EXPECT_EQ(scene.getFloorMapNode()->getParent(), scene.getGestureNode()->getContainerNode().get());
    EXPECT_EQ(scene.getPositionDot()->getParent(), scene.getFloorMapNode());
}

TEST_F(MapSceneTest, CreationFollowsTheUserToTheirFloor) {
    // The position is known before the scene exists, so the choice of floor is made from it during
    // creation instead of from the default flag.
    locate(610.7f, 802.0f, 28);
    MapScene& scene = startScene();
    EXPECT_EQ(scene.getCurrentFloorId(), 28);
    // The first placement of the dot takes 0.3 s, so half a second leaves it at rest before it is
    // measured.
    frames(0.5f);
    const Vec2 d = dotOnScreen() - centre();
    EXPECT_LT(std::hypot(d.x, d.y), 2.0f) << "the dot starts at the window centre";
}

TEST_F(MapSceneTest, ASceneReplacedByANewerOneLeavesTheNewerOnesLabelsFollowingTheLanguage) {
    startScene();
    // Coming back from the AR view: the new scene exists before the old one goes.
    auto newer = MapScene::create();
    ASSERT_NE(newer, nullptr);
    Stage::getInstance().replaceScene(newer);
    // Drops the test's own reference to the old scene, so that nothing here keeps it alive once
    // the stage has let go of it. Its cleanup must not undo what the newer scene has registered.
    mapScene.reset();
    step(1.0f / 60.0f);
    step(1.0f / 60.0f);
    auto* list = newer->getClusteringLayer()->getCurrentAnnotations();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->empty());
    // Sets the baseline: with no label outdated beforehand, the flags seen after the language
    // change can only come from that change.
    for (const auto& a : *list) ASSERT_FALSE(a.labelOutdated);
    LocalizationManager::getInstance()->setLanguage("zh-hk");
    for (const auto& a : *list) EXPECT_TRUE(a.labelOutdated);
    // The language belongs to a process-wide manager, and other tests compare English texts, so it
    // goes back to English.
    LocalizationManager::getInstance()->setLanguage("en");
    // Hands the newer scene to the fixture's member in place of the one released above.
    mapScene = newer;
}

TEST_F(MapSceneTest, AVenueWithoutFloorsLeavesNoSceneAndSaysWhy) {
    DataManager* data = DataManager::getInstance();
    // This is a copy, not a reference, so it survives the clear() and can put the venue back for
    // later tests that share the same DataManager.
    const auto maps = data->maps;
    data->maps.clear();
    Testing::LogCapture log;
    EXPECT_EQ(MapScene::create(), nullptr);
    EXPECT_TRUE(log.contains("MapScene: the venue has no floor, the map cannot be shown"));
    // A failed creation must also leave the controller without a scene, or callers would take the
    // map for ready.
    EXPECT_FALSE(MapController::getInstance()->isMapSceneInitiated());
    data->maps = maps;
}

TEST_F(MapSceneTest, SwitchingUpTheListFadesTheNewFloorInAndDropsRequestsMeanwhile) {
    MapScene& scene = startScene();
    auto* before = scene.getFloorMapNode();
    scene.setCurrentFloorById(29, true); // index 2, after the first floor
    auto* incoming = scene.getFloorMapNode();
    ASSERT_NE(incoming, before);
    // No frame has run since the request, so these are the exact starting values of the animation:
    // three times the size and fully transparent.
    EXPECT_TRUE(scene.isFloorSwitching());
    EXPECT_FLOAT_EQ(incoming->getScale(), 3.0f);
    EXPECT_EQ(incoming->getOpacity(), 0);
    // The old floor stays under the new one while it settles.
    const auto& children = scene.getGestureNode()->getContainerNode()->getChildren();
    // The reference follows the container's live child list. The incoming floor is last in it and
    // is therefore drawn on top.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.back().get(), incoming);

    // Both the animated and the immediate form are tried, since neither may interrupt a switch.
    // The current id is already 29 here, although the animation has not finished.
    scene.setCurrentFloorById(30, true);
    scene.setCurrentFloorById(30, false);
    EXPECT_EQ(scene.getCurrentFloorId(), 29) << "requests during a switch are dropped, not queued";

    // The first wait ends partway through the switch, and the second brings the total to 0.65 s,
    // past its end.
    frames(0.3f);
    EXPECT_GT(incoming->getOpacity(), 0);
    EXPECT_LT(incoming->getScale(), 3.0f);
    frames(0.35f);
    EXPECT_FALSE(scene.isFloorSwitching());
    EXPECT_EQ(scene.getGestureNode()->getContainerNode()->getChildrenCount(), 1u);
    EXPECT_FLOAT_EQ(incoming->getScale(), 1.0f);
    // At rest the floor sits on the container's origin by its middle, so the zoom leaves no offset
    // behind for the camera to inherit.
    EXPECT_EQ(incoming->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(incoming->getPosition(), Vec2(0.0f, 0.0f));

    scene.setCurrentFloorById(30, true);
    EXPECT_EQ(scene.getCurrentFloorId(), 30) << "after the switch a new request works";
}

TEST_F(MapSceneTest, SwitchingDownTheListLiftsTheOldFloorOffOverTheNewOne) {
    MapScene& scene = startScene();
    // The immediate form finishes at once, so floor 30 is fully in place and the animated request
    // that follows is not dropped.
    scene.setCurrentFloorById(30, false);
    auto* outgoing = scene.getFloorMapNode();
    scene.setCurrentFloorById(28, true);
    auto* incoming = scene.getFloorMapNode();
    const auto& children = scene.getGestureNode()->getContainerNode()->getChildren();
    ASSERT_EQ(children.size(), 2u);
    // Here the roles are reversed: the new floor is complete from the start and lies beneath, at
    // order -1, while the old one grows and fades above it.
    EXPECT_EQ(incoming->getLocalZOrder(), -1);
    EXPECT_FLOAT_EQ(incoming->getScale(), 1.0f);
    EXPECT_EQ(incoming->getOpacity(), 255);
    frames(0.3f);
    EXPECT_GT(outgoing->getScale(), 1.0f);
    EXPECT_LT(outgoing->getOpacity(), 255);
    frames(0.35f);
    EXPECT_FALSE(scene.isFloorSwitching());
    ASSERT_EQ(scene.getGestureNode()->getContainerNode()->getChildrenCount(), 1u);
    // The child list is the same live reference as before, so its only entry now shows which of
    // the two floors was removed.
    EXPECT_EQ(children.front().get(), incoming);
}

TEST_F(MapSceneTest, TheSameFloorRebuildsOnlyWhenForced) {
    MapScene& scene = startScene();
    auto* shown = scene.getFloorMapNode();
    // Node identity tells whether a rebuild happened: an unforced request for the shown floor
    // keeps the node, while the redraw below yields a different one without entering the switching
    // state.
    scene.setCurrentFloor(scene.getCurrentFloor(), false, false);
    EXPECT_EQ(scene.getFloorMapNode(), shown);
    MapController::getInstance()->redrawMapScene();
    EXPECT_NE(scene.getFloorMapNode(), shown);
    EXPECT_FALSE(scene.isFloorSwitching());
    const int before = scene.getCurrentFloorId();
    // An id that matches no floor is ignored and the shown floor stays.
    scene.setCurrentFloorById(-12345, false);
    EXPECT_EQ(scene.getCurrentFloorId(), before);
}

TEST_F(MapSceneTest, TheDotMovesOverATimeThatGrowsWithTheJump) {
    const float s = 2.0f;
    const double mapScale = 10.0; // map pixels per metre
    // 2.5 x mapScale / s points take a second.
    const float second = 2.5f * 10.0f / s;
    // With s = 2, one second covers 2.5 x 10 / 2 = 12.5 points. Half of that takes 0.5 s, four
    // times that would take 4 s but is capped at 1, and half a point would take 0.04 s but is
    // raised to 0.2. A start at (0, 0) means there is no earlier position, so the time is 0.3 s
    // whatever the distance.
    struct Case {
        Vec2 from, to;
        float seconds;
    } cases[] = {
        {{0, 0}, {300, 300}, 0.3f}, // first placement
        {{100, 100}, {100 + second, 100}, 1.0f}, // a long jump
        {{100, 100}, {100 + 4 * second, 100}, 1.0f}, // never longer
        {{100, 100}, {100 + second / 2, 100}, 0.5f},
        {{100, 100}, {100.5f, 100}, 0.2f}, // a tiny move, never shorter
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MapScene::dotMoveSeconds(c.from, c.to, s, mapScale), c.seconds, 1e-4)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }

    // In the scene: the first placement after a floor change takes 0.3 s.
    locate(610.7f, 802.0f, 28);
    MapScene& scene = startScene();
    frames(0.5f);
    // The forced rebuild forgets the last dot position, which returns to (0, 0) and makes the next
    // frame count as a first placement.
    scene.setCurrentFloor(scene.getCurrentFloor(), false, true);
    EXPECT_EQ(scene.getLastDotPosition(), Vec2(0, 0));
    step(1.0f / 60.0f);
    const Vec2 target = scene.convertPointToMapCoordinate(Vec2(610.7f, 802.0f), true);
    // The last position is the goal of the move and is set as soon as the move starts, while the
    // node itself is still on its way. That is why the two are checked separately.
    EXPECT_EQ(scene.getLastDotPosition(), target);
    EXPECT_TRUE(scene.getPositionDot()->isVisible());
    // 0.2 s falls short of the 0.3 s move, and the further 0.15 s takes it past the end.
    frames(0.2f);
    EXPECT_NE(scene.getPositionDot()->getPosition(), target);
    frames(0.15f);
    EXPECT_EQ(scene.getPositionDot()->getPosition(), target);
}

TEST_F(MapSceneTest, TheCompassTurnsTheMapOnlyBeyondTwoDegrees) {
    // The target is 360 minus the heading, in whole degrees and wrapped below 360. For heading 90
    // it is 270: a map at 268 is exactly 2 degrees off and stays, one at 267.9 is 2.1 off and
    // turns. Heading 45.4 gives 314.6, rounded to 315, and -30 gives 390, wrapped to 30.
    struct Case {
        float heading, rotation, expected;
    } cases[] = {
        {90, 0, 270}, // 360 - 90
        {90, 268, 268}, // 2 degrees: kept
        {90, 272, 272},    {90, 267.9f, 270}, {0, 0, 0}, // north up
        {359.6f, 0, 0}, // rounds to 0
        {-30, 0, 30}, // a heading below 0 wraps
        {45.4f, 300, 315},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(MapScene::compassRotation(c.heading, c.rotation), c.expected)
            << "heading " << c.heading << " rotation " << c.rotation;
    }
}

TEST_F(MapSceneTest, RouteRotationPutsTheWayAheadUp) {
    using Routing::Point;
    // Image y grows downwards, so (0, 10) is south. The result follows the compass convention, 360
    // minus the bearing: east is 90 and gives 270, west is 270 and gives 90.
    struct Case {
        Point next;
        float expected;
    } cases[] = {
        {Point(10, 0, 0), 270.0f}, // east on the floor image
        {Point(0, 10, 0), 180.0f}, // down the image (south)
        {Point(-10, 0, 0), 90.0f},
        {Point(0, -10, 0), 0.0f}, // up the image
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MapScene::routeRotation(Point(0, 0, 0), c.next), c.expected, 1e-3) << c.next.x << "," << c.next.y;
}

TEST_F(MapSceneTest, LocateModeCentresTheDotNorthUpAtTheDefaultZoom) {
    locate(610.7f, 802.0f, 28);
    MapScene& scene = startScene();
    frames(0.5f);
    auto coord = scene.getMapCoord();
    // Zoom and turn are first moved off the values locate mode sets, otherwise the checks could
    // pass without the mode doing anything.
    coord.scale = 1.7f;
    coord.rotation = 40.0f;
    scene.getGestureNode()->setCoord(coord, false, true);
    engine->setMapMode(CoreEngine::MAP_MODE_LOCATE);
    frames(0.6f);
    EXPECT_FLOAT_EQ(scene.getMapCoord().rotation, 0.0f);
    EXPECT_FLOAT_EQ(scene.getMapCoord().scale, float(DataManager::getInstance()->defaultZoom));
    const Vec2 d = dotOnScreen() - centre();
    EXPECT_LT(std::hypot(d.x, d.y), 2.0f);

    // The position lost: the dot hides and the map is free again.
    engine->onIndoorLocationUpdate(1, CoreEngine::SPLocation(0, 0, 0, 28));
    // A position of (0, 0) counts as lost even though it names floor 28. The scene acts on it in
    // its next frame, hence the step before the checks.
    step(1.0f / 60.0f);
    EXPECT_FALSE(scene.getPositionDot()->isVisible());
    EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_FREE);
}

TEST_F(MapSceneTest, DraggingTheLocatedMapFreesItAndTurnsTheCompassOff) {
    locate(610.7f, 802.0f, 28);
    MapScene& scene = startScene();
    engine->setMapMode(CoreEngine::MAP_MODE_LOCATE);
    // The compass is on as well, so the drag has two things to undo: the following and the
    // turning.
    engine->setEnableCompass(true, false);
    frames(0.6f);
    const float delta = engine->getConfig().navigationRecenterDelta;
    down(135, 240);
    move(135 + delta * 0.5f, 240);
    step(1.0f / 60.0f);
    EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_LOCATE) << "a short drag keeps following";
    EXPECT_TRUE(scene.isTouchMoving());
    // The map follows the finger at the next frame; the drag is measured on the dot.
    move(135 + delta * 1.5f, 240);
    step(1.0f / 60.0f);
    // The step above has carried the dot about 1.5 delta along, so this next round finds it beyond
    // the limit and frees the map.
    move(135 + delta * 1.6f, 240);
    step(1.0f / 60.0f);
    EXPECT_EQ(engine->getMapMode(), CoreEngine::MAP_MODE_FREE);
    EXPECT_FALSE(engine->isEnableCompass());
    up(135 + delta * 1.5f, 240);
    EXPECT_FALSE(scene.isTouchMoving());
}

TEST_F(MapSceneTest, WithARouteALongDragAsksForRecentering) {
    planRoute(20, 117);
    locate(610.7f, 802.0f, 28);
    startScene();
    const float delta = engine->getConfig().navigationRecenterDelta;
    // No frame runs during these drags, so the touches alone decide. The first stops at half the
    // limit and changes nothing; the second covers the limit exactly, which is already enough.
    down(100, 200);
    move(100 + delta * 0.5f, 200);
    up(100 + delta * 0.5f, 200);
    EXPECT_FALSE(engine->isRecenterModeEnabled());
    down(100, 200);
    move(100 + delta, 200);
    up(100 + delta, 200);
    EXPECT_TRUE(engine->isRecenterModeEnabled());
}

TEST_F(MapSceneTest, FollowModeTurnsTheMapWithTheRoute) {
    planRoute(20, 117);
    locate(610.7f, 802.0f, 28);
    engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    // Navigation turns the compass on; without it the map turns with the route.
    engine->setEnableCompass(false, false);
    MapScene& scene = startScene();
    frames(0.6f);
    const auto route = engine->getPathResult();
    ASSERT_FALSE(route.empty());
    const auto& first = route.nodes.front();
    // The turn is taken from the first leg, so the first node needs both its own vertex and the
    // next one.
    ASSERT_TRUE(first.current && first.next);
    const float expected = MapScene::routeRotation(first.current->getPosition(), first.next->getPosition());
    // Angles are compared around the circle: adding 720 keeps the value positive before the
    // remainder is taken. A rotation of 0 against an expected 360 gives 360, whose remainder is 0.
    EXPECT_NEAR(std::fmod(scene.getMapCoord().rotation - expected + 720.0f, 360.0f), 0.0f, 0.01);
    EXPECT_EQ(scene.getShownPathResult(), route);
    const Vec2 d = dotOnScreen() - centre();
    EXPECT_LT(std::hypot(d.x, d.y), 2.0f);
}

TEST_F(MapSceneTest, FollowRotationNeedsAFirstLeg) {
    // Vertex b lies 100 pixels east of a, so the two-node route must give 270. The 12 passed along
    // is the map's present turn, which comes back unchanged when there is no leg to follow, be it
    // one node or an empty route.
    Routing::Vertex a(1, 100, 100, 0, 28), b(2, 200, 100, 0, 28);
    Routing::PathResult twoNodes;
    twoNodes.nodes = {Routing::PathNode(nullptr, &a, &b), Routing::PathNode(&a, &b, nullptr)};
    EXPECT_FLOAT_EQ(MapScene::followRotation(twoNodes, 12.0f), 270.0f);
    // A route of one node (standing at the destination) has no next vertex: the map keeps its turn.
    Routing::PathResult oneNode;
    oneNode.nodes = {Routing::PathNode(nullptr, &a, nullptr)};
    EXPECT_FLOAT_EQ(MapScene::followRotation(oneNode, 12.0f), 12.0f);
    EXPECT_FLOAT_EQ(MapScene::followRotation(Routing::PathResult(), 12.0f), 12.0f);
}

TEST_F(MapSceneTest, IndicatorsGetOneNodeEachAndBubblesNameTheNextFloor) {
    planRoute(20, 117);
    locate(610.7f, 802.0f, 28);
    MapScene& scene = startScene();
    const auto indicators = engine->getRouteStepIndictors();
    // Nodes and indicators are matched by index. The first and last indicators get unattached
    // nodes, so at least three are needed for the loop to have something to check.
    ASSERT_GE(indicators.size(), 3u);
    const auto& nodes = scene.getRouteStepIndicatorNodes();
    ASSERT_EQ(nodes.size(), indicators.size());
    EXPECT_EQ(nodes.front()->getParent(), nullptr);
    EXPECT_EQ(nodes.back()->getParent(), nullptr);
    int bubbles = 0;
    for (std::size_t i = 1; i + 1 < indicators.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& ind = indicators[i];
        Platform::Label* label = labelOf(*nodes[i]);
        // Types 1 to 8 announce a change of floor and must carry its name. Types 10 and 11 may or
        // may not have a label, so they are not judged here, and the remaining types must have
        // none.
        if (ind.pathType >= 1 && ind.pathType <= 8) {
            // A floor that cannot be found gets a placeholder, never an empty bubble.
            const Data::Map* next = sampleFloor(ind.nextMapId);
            if (!next) {
                // The placeholder stays out of the scene but keeps its slot, which holds the index
                // match for the indicators after it.
                EXPECT_EQ(label, nullptr);
                EXPECT_EQ(nodes[i]->getParent(), nullptr);
                continue;
            }
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), "Continue on " + next->getName());
        } else if (ind.pathType != 10 && ind.pathType != 11) {
            EXPECT_EQ(label, nullptr) << "type " << ind.pathType << " has no bubble";
        }
        if (!label) continue;
        ++bubbles;
        EXPECT_EQ(nodes[i]->getParent(), scene.getFloorMapNode());
        EXPECT_EQ(nodes[i]->getTag(), ind.nodeValue);
        EXPECT_EQ(nodes[i]->getPosition(),
                  scene.convertPointToMapCoordinate(Vec2(ind.position.x, ind.position.y), true));
        EXPECT_EQ(nodes[i]->isVisible(), ind.mapId == scene.getCurrentFloorId());
        // The inverse scale cancels the zoom inherited from the floor map: at a map scale of 2 the
        // bubble is drawn at 0.5 and keeps its size on screen.
        EXPECT_FLOAT_EQ(nodes[i]->getScale(), 1.0f / scene.getMapCoord().scale);
    }
    // Guards against a sample route without bubbles, with which the loop would pass having checked
    // nothing.
    EXPECT_GT(bubbles, 0);
}

TEST_F(MapSceneTest, PathOverviewShowsOnlyRideIconsOnEveryFloor) {
    planRoute(20, 117);
    // Overview mode is set before the scene starts, so the indicator nodes are built for it from
    // the outset.
    MapController::getInstance()->setEnablePathOverview(true);
    MapScene& scene = startScene();
    step(1.0f / 60.0f);
    const auto indicators = engine->getRouteStepIndictors();
    const auto& nodes = scene.getRouteStepIndicatorNodes();
    ASSERT_EQ(nodes.size(), indicators.size());
    int rides = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        const bool ride = indicators[i].pathType == 10 || indicators[i].pathType == 11;
        // Visibility depends on the type alone here; unlike in the normal mode, the indicator's
        // floor plays no part.
        EXPECT_EQ(nodes[i]->isVisible(), ride);
        // A ride node without a parent is a placeholder with no icon to examine, so only attached
        // ones are counted.
        if (ride && nodes[i]->getParent()) {
            ++rides;
            ASSERT_EQ(nodes[i]->getChildrenCount(), 1u);
            auto* icon = dynamic_cast<Platform::Sprite*>(nodes[i]->getChildren().front().get());
            ASSERT_NE(icon, nullptr);
            EXPECT_FALSE(icon->isNinePatch()) << "an icon, not a bubble";
            EXPECT_EQ(labelOf(*nodes[i]), nullptr);
        }
    }
    EXPECT_GT(rides, 0) << "the sample's trip rides the people mover";
}

TEST_F(MapSceneTest, ABubbleTemplateIsFilledNeverFormatted) {
    // A translation with stray conversions: only the first "%s" takes the floor name.
    ASSERT_TRUE(host->loadTranslationsText(R"({"en":{"KESTRAMAP_SWITCH_FLOOR_CONTINUE":"%n%d then %s %s 100%%"}})"));
    // The route and scene come after the translation is loaded, because the bubble texts are made
    // from the template in force at that time.
    planRoute(20, 117);
    MapScene& scene = startScene();
    const auto indicators = engine->getRouteStepIndictors();
    bool seen = false;
    for (std::size_t i = 1; i + 1 < indicators.size(); ++i) {
        if (indicators[i].pathType < 1 || indicators[i].pathType > 8 || !sampleFloor(indicators[i].nextMapId)) continue;
        Platform::Label* label = labelOf(*scene.getRouteStepIndicatorNodes()[i]);
        ASSERT_NE(label, nullptr);
        // The first "%s" becomes the floor name and the second becomes nothing, which leaves two
        // spaces before "100". "%%" turns into one percent sign, while "%n" and "%d" stay as plain
        // text.
        EXPECT_EQ(label->getString(), "%n%d then " + sampleFloor(indicators[i].nextMapId)->getName() + "  100%");
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST_F(MapSceneTest, DefaultFloorsGoToEveryBuildingUnderThePoint) {
    DataManager* data = DataManager::getInstance();
    const auto saved = data->dynamicFloorData;
    Data::DynamicFloor a1(1, "A1", true), a2(2, "A2", false), b1(1, "B1", true), b2(2, "B2", false);
    // Two overlapping outlines (venue pixels): A from 0 to 1200, B from 600 to 1800.
    Data::DynamicFloorData a(1, {}, {&a1, &a2}, {{0, 0}, {1200, 0}, {1200, 1200}, {0, 1200}});
    Data::DynamicFloorData b(2, {}, {&b1, &b2}, {{600, 600}, {1800, 600}, {1800, 1400}, {600, 1400}});
    // The list holds pointers to objects on this test's stack, so the saved list must be back in
    // place before the test returns.
    data->dynamicFloorData = {&a, &b};
    MapScene& scene = startScene();
    // (900, 800) lies in the overlap, x 600 to 1200 and y 600 to 1200, so both buildings switch to
    // their floor number 2. The default moves rather than being added: a1 loses it.
    scene.setDefaultFloorForBuildingWithLocation(900, 800, 2, false);
    EXPECT_TRUE(a2.isDefault());
    EXPECT_TRUE(b2.isDefault());
    EXPECT_FALSE(a1.isDefault());
    // (100, 100) is inside A only, so A goes back to floor 1 and B keeps floor 2.
    scene.setDefaultFloorForBuildingWithLocation(100, 100, 1, false);
    EXPECT_TRUE(a1.isDefault());
    EXPECT_TRUE(b2.isDefault()) << "B does not hold the point";
    scene.setDefaultFloorForBuildingWithLocation(1900, 1500, 1, false);
    EXPECT_TRUE(b2.isDefault()) << "outside every outline nothing changes";

    struct Inside : MapController::Callback {
        std::vector<int> ids;
        void onInsideBuilding(Data::DynamicFloorData* building, bool) override { ids.push_back(building->getId()); }
    } inside;
    MapController::getInstance()->setCallback(&inside);
    // Puts the camera over the overlap, since the building callback follows the place the map is
    // looking at.
    scene.jumpToPosition(Routing::Point(900, 800, 0), 1.0f);
    frames(0.5f);
    // Reports from the camera's way there are thrown away, so the single step that follows shows
    // what one frame sends: each building once, in list order.
    inside.ids.clear();
    step(1.0f / 60.0f);
    EXPECT_EQ(inside.ids, (std::vector<int>{1, 2}));
    // The callback is a local object, so the controller lets go of it before it goes out of scope.
    MapController::getInstance()->setCallback(nullptr);
    data->dynamicFloorData = saved;
}

} // namespace
} // namespace Velm::MapView
