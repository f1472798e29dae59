/*
 * Checks the controller that stands between its callers and a map scene it does not own. With a
 * scene registered, calls are passed on and answers are read back from it; with none, or after it
 * has died, commands do nothing and queries give fixed neutral values. The controller is one
 * process-wide object, so tests register what they need through it and then look at the scene's
 * recorded calls, its gesture node or the stage. Ownership differs by kind: the map scene is held
 * weakly, the AR scene strongly. Other tests cover plain settings, the two queries the engine
 * makes, and the scene factory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "MapViewFixture.h"
#include "RecordingMapScene.h"
#include "engine/MapViewSeam.h"
#include "mapview/GestureNode.h"
#include "mapview/MapController.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

namespace Velm::MapView {
namespace {

using Platform::Rect;
using Platform::Vec2;
using Testing::RecordingMapScene;

class MapControllerTest : public Testing::MapViewFixture {
protected:
    // Points at the shared instance rather than a fresh object, so a test that asserts a starting
    // value, such as path overview being off in HeldSettings, relies on the state having been
    // reset before it.
    MapController* controller = MapController::getInstance();
};

// Each forwarder, called with no scene registered, and what it must answer.
struct NeutralCase {
    const char* name;
    // Returns true when the answer is the neutral one. For calls that return nothing it is simply
    // true, so the check there is that the call comes back at all.
    std::function<bool(MapController*)> callAndCheck;
};

std::vector<NeutralCase> neutralCases() {
    return {
        {"setCurrnetFloorById",
         [](MapController* c) {
             c->setCurrnetFloorById(3);
             return true;
         }},
        {"getCurrnetFloorId", [](MapController* c) { return c->getCurrnetFloorId() == 0; }},
        {"redrawMapScene",
         [](MapController* c) {
             c->redrawMapScene();
             return true;
         }},
        {"setSelectedPOIId",
         [](MapController* c) {
             c->setSelectedPOIId(5);
             return true;
         }},
        {"deselectAllPOI",
         [](MapController* c) {
             c->deselectAllPOI();
             return true;
         }},
        {"jumpToPosition",
         [](MapController* c) {
             c->jumpToPosition({1, 2, 0}, {3, 4, 0});
             return true;
         }},
        {"setMapCoord",
         [](MapController* c) {
             c->setMapCoord(MapCoord());
             return true;
         }},
        {"getMapCoord", [](MapController* c) { return c->getMapCoord() == MapCoord::defaultCoord(); }},
        {"scaleForBounds",
         [](MapController* c) {
             // The neutral scale is the largest finite float, not 0 or 1, so a caller must not
             // take it for a usable zoom.
             return c->scaleForBounds(Rect(0, 0, 10, 10), Padding()) == std::numeric_limits<float>::max();
         }},
        {"fitBounds",
         [](MapController* c) {
             c->fitBounds(Rect(0, 0, 10, 10), Padding(), true, true);
             return true;
         }},
        {"convertPointToMapCoordinate",
         [](MapController* c) { return c->convertPointToMapCoordinate(Vec2(50, 60)) == Vec2(0, 0); }},
        {"getScreenCenter", [](MapController* c) { return c->getScreenCenter() == Vec2(0, 0); }},
        {"getCurrentFloor",
         [](MapController* c) {
             // Taken as a value, since there is no scene whose floor could be referred to; the
             // neutral floor has id 0, an empty name and no images.
             const Data::Map f = c->getCurrentFloor();
             return f.getId() == 0 && f.getName().empty() && f.getMapImages().empty();
         }},
        {"isMapSceneInitiated", [](MapController* c) { return !c->isMapSceneInitiated(); }},
        {"isShowingOutlineMap", [](MapController* c) { return !c->isShowingOutlineMap(); }},
        {"setDefaultFloorForBuilding",
         [](MapController* c) {
             c->setDefaultFloorForBuilding(2);
             return true;
         }},
        {"setDefaultFloorForBuildingWithLocation",
         [](MapController* c) {
             c->setDefaultFloorForBuildingWithLocation(1, 2, 3);
             return true;
         }},
        {"setBoundaryEnabled",
         [](MapController* c) {
             c->setBoundaryEnabled(false);
             return true;
         }},
        {"replaceSceneWithMapScene",
         [](MapController* c) {
             c->replaceSceneWithMapScene();
             return true;
         }},
    };
}

TEST_F(MapControllerTest, EveryForwarderIsHarmlessWithoutAScene) {
    // Before any scene exists, and after a registered one was destroyed (the AR view is shown).
    for (int round = 0; round < 2; ++round) {
        // The second round registers a scene that lives only inside this block. Its sole owner
        // goes away at the closing brace, so the controller is left with an expired reference
        // rather than one that was never set.
        if (round == 1) {
            auto scene = std::make_shared<RecordingMapScene>();
            controller->setMapScene(scene);
            ASSERT_TRUE(controller->isMapSceneInitiated());
        }
        for (const auto& c : neutralCases()) {
            SCOPED_TRACE(std::string(c.name) + (round ? " after the scene was destroyed" : " before any scene"));
            EXPECT_TRUE(c.callAndCheck(controller));
        }
    }
    // The cases include replaceSceneWithMapScene, which with neither a scene nor a factory to make
    // one must leave the stage empty.
    EXPECT_EQ(Platform::Stage::getInstance().getRunningScene(), nullptr);
}

TEST_F(MapControllerTest, ForwardsToTheRegisteredScene) {
    auto scene = std::make_shared<RecordingMapScene>();
    controller->setMapScene(scene);

    controller->setCurrnetFloorById(3);
    controller->redrawMapScene();
    controller->setSelectedPOIId(5);
    controller->deselectAllPOI();
    controller->jumpToPosition({100, 200, 0}, {30, 40, 0});
    controller->setDefaultFloorForBuilding(2);
    controller->setDefaultFloorForBuildingWithLocation(8, 9, 4);
    // The whole list is compared, so order matters and an extra forwarded call would fail too.
    // Asking for floor 3 is only recorded: the recording scene still reports floor 7, which is why
    // the redraw appears as a forced switch to 7 and the id read below is 7.
    EXPECT_EQ(scene->calls, (std::vector<std::string>{
                                "setCurrentFloorById 3 immediate",
                                "setCurrentFloor 7 immediate force",
                                "setSelectedPOIId 5",
                                "deselectAllPOI",
                                "jumpToPosition 100,200 at 30,40",
                                "setDefaultFloorForBuilding 2",
                                "setDefaultFloorForBuildingWithLocation 8,9 4 location",
                            }));
    EXPECT_EQ(controller->getCurrnetFloorId(), 7);
    EXPECT_EQ(controller->getCurrentFloor().getName(), "L7");
    EXPECT_EQ(controller->convertPointToMapCoordinate(Vec2(50, 60)), Vec2(25, 970));
    EXPECT_EQ(controller->getScreenCenter(), Vec2(11, 12));
    EXPECT_TRUE(controller->isShowingOutlineMap());
    EXPECT_FLOAT_EQ(controller->scaleForBounds(Rect(0, 0, 200, 200), Padding()), 2.0f);

    // Changes the camera behind the controller's back, through the scene's gesture node, to show
    // that getMapCoord reads the live value and keeps no copy. The comparison is with what the
    // node holds afterwards, not with c, so it does not depend on setCoord storing c unaltered.
    MapCoord c = controller->getMapCoord();
    c.rotation = 30.0f;
    scene->gesture->setCoord(c, false, true);
    EXPECT_EQ(controller->getMapCoord(), scene->gesture->getCoord());
}

TEST_F(MapControllerTest, TheSceneIsHeldWeakly) {
    auto scene = std::make_shared<RecordingMapScene>();
    std::weak_ptr<RecordingMapScene> watch = scene;
    controller->setMapScene(scene);
    // Drops the only strong reference. Had the controller kept one of its own, watch would still
    // be alive here.
    scene.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(controller->isMapSceneInitiated());
    EXPECT_EQ(controller->getMapScene(), nullptr);
    EXPECT_EQ(controller->getCurrnetFloorId(), 0);

    auto again = std::make_shared<RecordingMapScene>();
    controller->setMapScene(again);
    // This time the scene stays alive in again, so the empty call list below proves that passing
    // null unregisters it, not that it was destroyed.
    controller->setMapScene(nullptr);
    EXPECT_FALSE(controller->isMapSceneInitiated());
    controller->setSelectedPOIId(1);
    EXPECT_TRUE(again->calls.empty());
}

TEST_F(MapControllerTest, PathOverviewSwitchesTheBoundaryOffAndBackOn) {
    auto scene = std::make_shared<RecordingMapScene>();
    controller->setMapScene(scene);
    // The boundary has to start enabled, or finding it off after the next call would show nothing.
    ASSERT_TRUE(scene->gesture->isBoundaryEnabled());
    controller->setEnablePathOverview(true);
    EXPECT_TRUE(controller->isEnablePathOverview());
    EXPECT_FALSE(scene->gesture->isBoundaryEnabled());
    controller->setEnablePathOverview(false);
    EXPECT_TRUE(scene->gesture->isBoundaryEnabled());
}

TEST_F(MapControllerTest, HeldSettings) {
    controller->setFocusPOIIds({4, 2, 9});
    EXPECT_EQ(controller->getFocusPOIIds(), (std::vector<int>{4, 2, 9}));
    controller->setFocusPOIIds({});
    EXPECT_TRUE(controller->getFocusPOIIds().empty());
    controller->setFocusPOICategoryId(12);
    EXPECT_EQ(controller->getFocusPOICategoryId(), 12);
    controller->setDebug(true);
    EXPECT_TRUE(controller->isDebug());
    controller->setOverviewing(true);
    EXPECT_TRUE(controller->isOverviewing());
    // Overviewing and path overview are separate flags: setting the first, just above, must not
    // turn on the second.
    EXPECT_FALSE(controller->isEnablePathOverview());
}

TEST_F(MapControllerTest, TheARSceneIsRetainedUntilReplaced) {
    auto ar = Platform::Scene::create();
    std::weak_ptr<Platform::Scene> watch = ar;
    controller->setARScene(ar);
    // Stores the scene it already holds. After the local reference goes, the controller's is the
    // only one left, so a store that lost a reference on the way would show up as an expired
    // watch.
    controller->setARScene(ar);
    ar.reset();
    EXPECT_FALSE(watch.expired()) << "storing the same scene again must keep it alive";
    EXPECT_EQ(controller->getARScene(), watch.lock());
    // Null releases the last reference, so the scene is destroyed at once and not at some later
    // frame.
    controller->setARScene(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(controller->getARScene(), nullptr);
}

TEST_F(MapControllerTest, TheEngineReadsOverviewingAndTheRunningARScene) {
    // Path overview alone is not "overviewing".
    controller->setEnablePathOverview(true);
    EXPECT_FALSE(Engine::mapViewIsOverviewing());
    controller->setOverviewing(true);
    EXPECT_TRUE(Engine::mapViewIsOverviewing());
    controller->setOverviewing(false);
    EXPECT_FALSE(Engine::mapViewIsOverviewing());

    auto ar = Platform::Scene::create();
    controller->setARScene(ar);
    EXPECT_FALSE(Engine::mapViewIsRunningSceneAR()) << "held but not running";
    Platform::Stage::getInstance().runWithScene(ar);
    EXPECT_TRUE(Engine::mapViewIsRunningSceneAR());
    // The scene is still the stage's running one, yet the answer turns false: it takes both a held
    // AR scene and that same scene running.
    controller->setARScene(nullptr);
    EXPECT_FALSE(Engine::mapViewIsRunningSceneAR());
}

TEST_F(MapControllerTest, ReplaceSceneRunsTheRegisteredSceneOrAFreshOne) {
    auto& stage = Platform::Stage::getInstance();
    auto registered = std::make_shared<RecordingMapScene>();
    controller->setMapScene(registered);
    controller->replaceSceneWithMapScene();
    EXPECT_EQ(stage.getRunningScene(), registered->scene);

    std::shared_ptr<RecordingMapScene> made;
    // The factory registers its scene itself, as the last expectation checks. Assigning to made
    // also keeps a strong reference, which is needed because setMapScene takes only a weak one.
    controller->setMapSceneFactory([&] {
        made = std::make_shared<RecordingMapScene>();
        MapController::getInstance()->setMapScene(made);
        return made;
    });
    // Clears the registration while the first scene is still alive, so that the next call has to
    // go to the factory.
    controller->setMapScene(nullptr);
    controller->replaceSceneWithMapScene();
    ASSERT_NE(made, nullptr);
    // A scene is already running by now, so the replacement is looked for after one frame; a step
    // of zero runs that frame without advancing time.
    step(0.0f);
    EXPECT_EQ(stage.getRunningScene(), made->scene);
    EXPECT_EQ(controller->getMapScene(), made);
}

// Overrides a single notification. It compiles only as long as the others have bodies in the base
// class, so making one of them pure virtual would break listeners like this.
struct CountingCallback : MapController::Callback {
    int coordUpdates = 0;
    void onMapCoordUpdate(MapCoord) override { ++coordUpdates; }
};

TEST_F(MapControllerTest, ACallbackIgnoresWhatItDoesNotOverride) {
    CountingCallback callback;
    controller->setCallback(&callback);
    MapController::Callback* c = controller->getCallback();
    ASSERT_EQ(c, &callback);
    c->onPOISelect(1);
    c->onDeselectAllPOI();
    c->onMapCoordUpdate(MapCoord());
    c->onMapSceneInitated();
    c->onARPathDirectionUpdate(1, 2.0f);
    c->onInsideBuilding(nullptr, true);
    // Six notifications go through the base pointer and one is overridden, so the count is exactly
    // 1.
    EXPECT_EQ(callback.coordUpdates, 1);
}

} // namespace
} // namespace Velm::MapView
