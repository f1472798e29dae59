// Engine state, configuration copies, map modes, device facing and the small
// lookups the views and the host read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/AreaLocator.h"
#include "engine/MapViewSeam.h"
#include "engine/TextTemplate.h"
#include "platform/KeyValueStore.h"
#include "platform/Stage.h"
#include "routing/StepFreeSeam.h"
#include "routing/VertexMap.h"
#include "routing/Utilities.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"
#include "EngineFixture.h"

namespace Velm::Testing {
namespace {

// Checks the engine by driving its public calls and reading back its getters, its callback events
// and the events the host records. Tests that need a position load a venue first and then place
// the user with fix(); those that check events call listen() before the step under test and often
// clear what was recorded so far. Some state outlives a test, such as the key-value store, the
// stage's content scale and the step-free flag, so the tests that change these put them back or
// leave them off. The last two groups check the area lookup and the text template directly,
// without the fixture.
class EngineStateTest : public EngineFixture {};

TEST_F(EngineStateTest, ConfigReadsTheArCopyWhileTheArSceneRuns) {
    bool arRunning = false;
    // The second reader captures the local by reference, so flipping arRunning below changes which
    // copy getConfig answers from, with no need to install the readers again.
    Engine::setMapViewReaders({[] { return false; }, [&] { return arRunning; }});

    CoreEngine::Config changed = engine->getConfig();
    changed.destinationThreshold = 7.0f;
    engine->setConfig(changed);
    EXPECT_EQ(engine->getConfig().destinationThreshold, 7.0f);

    arRunning = true;
    EXPECT_EQ(engine->getConfig().destinationThreshold, 20.0f) << "the AR copy keeps its defaults";

    // A host setter changes one field through get and set: the AR copy, with
    // that change, lands in the map copy.
    CoreEngine::Config viaHost = engine->getConfig();
    viaHost.rerouteThreshold = 5.0f;
    engine->setConfig(viaHost);
    arRunning = false;
    EXPECT_EQ(engine->getConfig().rerouteThreshold, 5.0f);
    // setConfig replaces the whole struct, so the map copy's earlier 7 is overwritten by the 20
    // that came along from the AR copy.
    EXPECT_EQ(engine->getConfig().destinationThreshold, 20.0f);
}

TEST_F(EngineStateTest, EngineReadyIsReportedOnceAndOnlyToACallbackSetBeforeIt) {
    listen();
    engine->onDataUpdated();
    engine->onDataUpdated();
    EXPECT_EQ(events.count("initialDone"), 1);

    CoreEngine late;
    // The first update arrives while no callback is set, which uses up the single report. Setting
    // the callback afterwards does not bring it back.
    late.onDataUpdated();
    late.setCallback(&events);
    // The recorder already holds the report from the first engine, so it is emptied before
    // counting what the late one sends.
    events.clear();
    late.onDataUpdated();
    EXPECT_EQ(events.count("initialDone"), 0);
}

TEST_F(EngineStateTest, MapModeChangesAndTheirEvents) {
    struct Case {
        CoreEngine::MapMode mode;
        // One call to setMapMode is expected to announce navigation twice, and the other two modes
        // once.
        int modeEvents;
        bool compassAfter;
    };
    const Case cases[] = {
        {CoreEngine::MAP_MODE_NAVIGATION, 2, true},
        {CoreEngine::MAP_MODE_LOCATE, 1, false},
        {CoreEngine::MAP_MODE_FREE, 1, false},
    };
    listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The compass is switched off before each mode, so compassAfter shows what setMapMode
        // itself did. Clearing the events next drops anything this call may have raised.
        engine->setEnableCompass(false, false);
        events.clear();
        engine->setMapMode(c.mode);
        EXPECT_EQ(events.count("mapMode(" + std::to_string(c.mode) + ")"), c.modeEvents);
        EXPECT_EQ(engine->isEnableCompass(), c.compassAfter);
        EXPECT_EQ(engine->getMapMode(), c.mode);
    }
    // The loop ended in free mode, so this is a real change into navigation, which begins at step
    // 1 with recentring off.
    engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    EXPECT_EQ(engine->getCurrentNavitaionStep(), 1);
    EXPECT_FALSE(engine->isRecenterModeEnabled());
}

TEST_F(EngineStateTest, LanguageIdPersistsAndMapsToItsTag) {
    Velm::Testing::TemporaryDirectory dir("velm_engine_kv");
    ASSERT_TRUE(dir.ok());
    Platform::KeyValueStore& store = Platform::KeyValueStore::getInstance();
    // The store is a process-wide instance, so its earlier path is kept and reopened at the end,
    // unless it was empty.
    const std::string previousPath = store.getPath();
    ASSERT_TRUE(store.open(dir.file("store.sqlite")));

    EXPECT_EQ(CoreEngine::getLangId(), 1) << "default before any set";
    // Ids outside 1 to 5, here 0 and 9, are stored and returned unchanged; only their tag falls
    // back to "en".
    const std::pair<int, const char*> cases[] = {{1, "en"}, {2, "zh-hk"}, {3, "zh-cn"}, {4, "jp"},
                                                 {5, "ko"}, {0, "en"},    {9, "en"}};
    for (const auto& [id, tag] : cases) {
        CoreEngine::setLangId(id);
        EXPECT_EQ(CoreEngine::getLangId(), id);
        EXPECT_EQ(CoreEngine::getLangTag(), tag) << id;
    }
    // Flushed at once: a second store on the same file reads it.
    CoreEngine::setLangId(3);
    Platform::KeyValueStore other;
    ASSERT_TRUE(other.open(dir.file("store.sqlite")));
    // The fallback passed here is 1, so a result of 3 can only have been read from the file.
    EXPECT_EQ(other.getInteger("LangId", 1), 3);
    other.close();
    store.close();
    if (!previousPath.empty()) store.open(previousPath);
}

TEST_F(EngineStateTest, DeviceFacingFollowsPitchWithHysteresis) {
    load(VenueDoc(AsciiFloor(pad("A--B"))));
    fix(150, 100);
    listen();
    // Pitch in degrees through the simulated motion sensor (radians at the host).
    const auto facingAt = [&](float degrees, int beaconType) {
        // 57.29578 is the number of degrees in a radian, so 60 degrees is sent as about 1.047.
        host->setOrientation({0.0f, degrees / 57.29578f, 0.0f});
        // Facing is evaluated at most once a second, so the clock has to move on or the
        // onAcceleration call below would be skipped.
        tick(1);
        // Repeats the current position with another beacon type, so the type can change the
        // outcome while the user stays put.
        engine->onIndoorLocationUpdate(beaconType, engine->getCurrentLocation());
        // Cleared just before the evaluation, so the recorder afterwards holds only what that one
        // call raised.
        events.clear();
        engine->onAcceleration();
        return engine->getDeviceFacing();
    };
    // 1 is front and 2 is down. The order of these calls matters because a pitch between the two
    // limits keeps the previous answer: 60 degrees gives 2 after 40, but 1 after 70.
    EXPECT_EQ(facingAt(60, 1), 1) << "first evaluation faces front";
    EXPECT_EQ(facingAt(40, 1), 2);
    EXPECT_EQ(facingAt(60, 1), 2) << "between 50 and 65 the facing stays";
    EXPECT_EQ(facingAt(70, 1), 1);
    EXPECT_EQ(facingAt(60, 1), 1);
    // The facing was already front before this last evaluation, so the event is raised by an
    // evaluation even when nothing changes.
    EXPECT_EQ(events.events, std::vector<std::string>{"front"});
    EXPECT_EQ(facingAt(70, 4), 2) << "only ordinary fixes may face front";
    EXPECT_EQ(events.events, std::vector<std::string>{"down"});
}

TEST_F(EngineStateTest, DeviceFacingIsCheckedOncePerSecond) {
    listen();
    LogCapture logs;
    engine->onAcceleration();
    engine->onAcceleration();
    // The pitch is not set here, so either facing is accepted; what counts is that two calls in a
    // row give one event.
    EXPECT_EQ(events.count("front") + events.count("down"), 1);
    EXPECT_TRUE(logs.contains("skip faceing checking"));

    CoreEngine quiet; // no callback: nothing is evaluated
    quiet.onAcceleration();
    // 0 means that no facing has been evaluated yet, as distinct from 1 for front and 2 for down.
    EXPECT_EQ(quiet.getDeviceFacing(), 0);
}

TEST_F(EngineStateTest, AccelerometerEventsReachTheEngine) {
    load(VenueDoc(AsciiFloor(pad("A--B"))));
    fix(150, 100);
    listen();
    // Sent through the stage's dispatcher instead of calling onAcceleration, so the test fails if
    // the engine is not subscribed to it.
    Platform::Stage::getInstance().getEventDispatcher().dispatchAcceleration(Platform::Acceleration{});
    EXPECT_EQ(events.count("front"), 1);
}

TEST_F(EngineStateTest, MaskingDistanceByTransitType) {
    // Type 10 gets the largest float, so no finite distance can exceed its limit.
    const std::pair<int, float> cases[] = {{13, 18.0f}, {9, 18.0f},  {11, 18.0f},
                                           {14, 18.0f}, {15, 18.0f}, {2, 8.0f},
                                           {6, 8.0f},   {1, 8.0f},   {10, std::numeric_limits<float>::max()}};
    for (const auto& [type, expected] : cases) {
        engine->transitType = static_cast<CoreEngine::PathType>(type);
        EXPECT_EQ(engine->getDistanceForMasking(), expected) << type;
    }
}

TEST_F(EngineStateTest, AreaAndMapNamesAtTheCurrentLocation) {
    VenueDoc doc(AsciiFloor(pad("A--B"), 1, {100.0f, 0.01, 0.1, 30}));
    doc.areas = {areaJson(5, "Hall", 0, 50, 250, 150)};
    load(doc);
    EXPECT_EQ(engine->getCurrentMapName(), "n/a") << "no floor known yet";

    fix(150, 100);
    EXPECT_EQ(engine->getCurrentAreaName(), "Hall");
    EXPECT_EQ(engine->getCurrentMapName(), "L1");
    // The hall's right side is at x 250, so 150 lies inside it and 390 lies outside.
    fix(390, 100);
    EXPECT_EQ(engine->getCurrentAreaName(), "n/a");
}

TEST_F(EngineStateTest, CompassAddsTheVenueDirectionAndLogsItsToggles) {
    VenueDoc doc(AsciiFloor(pad("A--B")));
    doc.mapDirection = 30.0;
    load(doc);
    engine->onCompassUpdate(100.0f);
    // The venue's 30 degrees are added to the reading: 100 + 30 = 130.
    EXPECT_FLOAT_EQ(engine->getCompassData(), 130.0f);

    host->clearRecordedEvents();
    engine->setEnableCompass(true, true);
    engine->setMapMode(CoreEngine::MAP_MODE_NAVIGATION);
    engine->setEnableCompass(false, true);
    engine->setEnableCompass(true, false);
    const auto recorded = host->recordedEvents();
    // Three toggles give two records because the second argument decides whether a toggle is
    // logged, and the last one passes false. The map mode at the time picks the name, and the
    // state is the new value as text.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].name, "Main_Toggle_Compass");
    EXPECT_EQ(std::get<std::string>(recorded[0].parameters.at("state")), "1");
    EXPECT_EQ(recorded[1].name, "Navigate_Toggle_Compass");
    EXPECT_EQ(std::get<std::string>(recorded[1].parameters.at("state")), "0");
}

TEST_F(EngineStateTest, AccuracyRegionIsTheSnapDistanceOnlyWhenBothSnapSwitchesAreOn) {
    load(VenueDoc(AsciiFloor(pad("A--B"), 1, {100.0f, 0.01, 0.1, 30})));
    fix(250, 140);
    // The fix at y 140 is 40 units from the walkway along y 100, and that snap distance is the
    // answer.
    EXPECT_FLOAT_EQ(engine->getAccuracyRegion(), 40.0f);

    Platform::Stage::getInstance().setContentScaleFactor(2.0f);
    CoreEngine::Config c = engine->getConfig();
    c.snapAccuracyRegion = false;
    engine->setConfig(c);
    EXPECT_FLOAT_EQ(engine->getAccuracyRegion(), 36.0f);
    // The stage is shared by the whole process, so the scale is put back. The checks above are
    // EXPECTs, which do not return on failure, so this line is still reached.
    Platform::Stage::getInstance().setContentScaleFactor(1.0f);
}

TEST_F(EngineStateTest, StepFreeFlagReachesTheRoutingSeam) {
    engine->setFindPathForDisabled(true);
    EXPECT_TRUE(Routing::isStepFreeRoutingOn());
    // The flag is read through a free function and not through this engine, so ending on false
    // also leaves it off for later tests.
    engine->setFindPathForDisabled(false);
    EXPECT_FALSE(Routing::isStepFreeRoutingOn());
}

TEST_F(EngineStateTest, ExitingIndoorTakesThePositionOffTheNetwork) {
    load(VenueDoc(AsciiFloor(pad("A--B"), 1, {100.0f, 0.01, 0.1, 30})));
    fix(250, 110);
    VertexMap* network = DataManager::getInstance()->vertexMap;
    // -999 is the id under which the current position sits in the network after a fix. Without
    // this check the later null result would prove nothing.
    ASSERT_NE(network->getVertexByID(-999), nullptr);
    engine->onExitIndoor();
    EXPECT_EQ(network->getVertexByID(-999), nullptr);
    // The engine still hands out a location vertex after the exit, but its x and its map id are
    // back at 0.
    EXPECT_EQ(engine->getCurrentLocationVertex()->x, 0.0f);
    EXPECT_EQ(engine->getCurrentLocationVertex()->getMapId(), 0);
}

// The indexed area lookup answers what the scan over every area answers.
TEST(AreaLocatorTest, AgreesWithTheScanOverEveryArea) {
    // A fixed seed gives the same areas and points on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 1000);
    std::vector<Data::Area> areas;
    int nextId = 1;
    for (int i = 0; i < 60; ++i) {
        // Widths and heights run from 1 (0 / 5 + 1) to 201 (1000 / 5 + 1), so no outline collapses
        // to a line.
        const int x = coord(rng), y = coord(rng), w = coord(rng) / 5 + 1, h = coord(rng) / 5 + 1;
        // One corner carries a third number, so the lookup is also tried on corners with more than
        // an x and a y.
        std::vector<std::vector<int>> outline = {{x, y}, {x + w, y}, {x + w / 2, y + h, 7}, {x, y + h}};
        if (i % 5 == 0) {
            // An area without an outline answers for its sub-areas.
            Data::Area sub(nextId++, 1, false, "", {}, {}, outline);
            areas.emplace_back(nextId++, 0, false, "", std::vector<Data::Area>{sub}, Data::LocalizedText{},
                               std::vector<std::vector<int>>{});
        } else {
            areas.emplace_back(nextId++, 1, false, "", std::vector<Data::Area>{}, Data::LocalizedText{}, outline);
        }
    }
    Engine::AreaLocator locator;
    uint64_t version = 1;
    const auto agrees = [&](int lookups) {
        for (int i = 0; i < lookups; ++i) {
            // Odd rounds move x by half a unit, so points between whole coordinates are tried as
            // well as points on them.
            const glm::vec2 p(coord(rng) + 0.5f * (i % 2), coord(rng));
            const Data::Area expected = Routing::Utilities::findAreaByCoordinate(areas, p, true, 0);
            EXPECT_EQ(locator.findTopLevel(areas, version, p).getId(), expected.getId()) << p.x << "," << p.y;
            // Asked again, the remembered answer is the same.
            EXPECT_EQ(locator.findTopLevel(areas, version, p).getId(), expected.getId());
        }
    };
    agrees(4000);
    // A list changed in place is noticed: by its size, or by the version its
    // owner moves when the size stays (remembered answers are dropped too).
    areas.erase(areas.begin(), areas.begin() + 30);
    // The version is still 1 here; only the size has changed, from 60 to 30.
    agrees(500);
    glm::vec2 probe(0.0f, 0.0f);
    int hit = -1;
    // The area that is hit must have its own outline, because the replacement below reuses it and
    // has to contain the probe still. The test for a negative index comes first, as it guards the
    // subscript.
    while (hit < 0 || areas[static_cast<size_t>(hit)].getCoordinates().empty()) {
        probe = glm::vec2(coord(rng), coord(rng));
        hit = locator.findTopLevelIndex(areas, version, probe);
    }
    Data::Area& edited = areas[static_cast<size_t>(hit)];
    // The position in the list, the outline and the size stay the same, so the stale answer for
    // the probe can be noticed only through the version, which must move before the next lookup.
    edited = Data::Area(9999, edited.getMapId(), false, "", {}, {}, edited.getCoordinates());
    ++version;
    EXPECT_EQ(locator.findTopLevel(areas, version, probe).getId(), 9999);
    agrees(500);
}

TEST(TextTemplateTest, FillsOnlyStringSlots) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // Surplus arguments are ignored and a slot without one becomes empty. "%%" turns into a single
    // percent sign, while other conversions and a lone "%" at the end are copied as they stand.
    const Case cases[] = {
        {"Lift up to %s", {"L6"}, "Lift up to L6"},
        {"%s,\n %s", {"Go", "No phone"}, "Go,\n No phone"},
        {"no slot", {"L6"}, "no slot"},
        {"%s %s", {"one"}, "one "},
        {"100%% %d %n %s", {"x"}, "100% %d %n x"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::fillTemplate(c.format, c.args), c.expected) << c.format;
}

} // namespace
} // namespace Velm::Testing
