/*
 * Runs the bearing calibration frame by frame against a scripted host and engine, then checks what
 * it reports and stores. A test sets fields on SensorHost (device yaw) and FakeEngine (compass,
 * route, position, clock); frames() moves the user and calls update(), which reads those fields
 * back through the overridden methods. Results come out as host events, kept in order, and through
 * the calculator's getters. Host services, map scale and content scale belong to the process, so
 * the fixture sets them before each test and restores them after. The timer test at the end drives
 * the process-wide calculator from the stage instead.
 */
#include "positioning/BearingCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "host/HostServices.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "support/LogCapture.h"

namespace Velm::Positioning {
namespace {

constexpr float kDegToRad = 1.0f / 57.29578f;

struct RecordedEvent {
    std::string name;
    Host::HostParameters parameters;
    // Reads a float or int32_t parameter as float. A missing key throws from at(), and a string
    // value such as bearing_array throws from std::get, so an event of the wrong shape fails the
    // test instead of reading as 0.
    float number(const std::string& key) const {
        const auto& v = parameters.at(key);
        if (const auto* f = std::get_if<float>(&v)) {
            return *f;
        }
        return static_cast<float>(std::get<int32_t>(v));
    }
};

// Motion sensor and analytics sink of the host.
class SensorHost : public Host::HostServices {
public:
    // Tests write the yaw in degrees and it leaves here in radians: 30 becomes about 0.5236. The
    // calculator reports degrees again, so avg_bearing is compared with 30.
    std::optional<std::array<float, 3>> getOrientation() override {
        return std::array<float, 3>{yawDegrees * kDegToRad, 0.0f, 0.0f};
    }
    bool logEvent(const std::string& name, const Host::HostParameters& parameters) override {
        events.push_back({name, parameters});
        return true;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : events) {
            n.push_back(e.name);
        }
        return n;
    }
    // Searches from the newest event backwards and returns null if the name never occurred. The
    // pointer refers into events and may dangle once another event is logged or the list is
    // cleared, so fetch it after the frames have run.
    const RecordedEvent* last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) {
                return &*it;
            }
        }
        return nullptr;
    }
    float yawDegrees = 30.0f;
    std::vector<RecordedEvent> events;
};

class FakeEngine : public BearingEnvironment {
public:
    float compassHeading() override { return compass; }
    int mapMode() override { return mode; }
    int previousBeaconType() override { return beaconType; }
    std::vector<RouteAheadNode> routeAhead() override { return route; }
    LocationVertexReading currentLocationVertex() override { return location; }
    bool arSceneExists() override { return arScene; }
    int64_t nowSeconds() override { return now; }

    float compass = 0.0f;
    int mode = 1;
    int beaconType = 1;
    // Returned unchanged however far the user walks, so the same distance stays ahead until a test
    // replaces the route.
    std::vector<RouteAheadNode> route;
    LocationVertexReading location;
    bool arScene = false;
    // frames() does not advance this clock. The start time and the wait between attempts follow
    // it, while the duration in an event grows with the time steps passed to update().
    int64_t now = 1000;
};

// metres is the length of the edge to the next node and has to agree with the coordinates: from y
// 1000 to y 500 is 500 pixels, or 50 m. The last node of a route gets 0.
RouteAheadNode node(float x, float y, int type, double metres) {
    RouteAheadNode n;
    n.position = Routing::Point(x, y, 0.0f);
    n.pathType = type;
    n.nextEdgeDistance = metres;
    return n;
}

// Venue pixels: 10 per metre; content scale 1; floor 1000 points high.
class BearingCalculatorTest : public ::testing::Test {
protected:
    static constexpr float kHeight = 1000.0f;
    // Two frames make one second, so 10 s of walking takes 20 frames.
    static constexpr float kDt = 0.5f;

    void SetUp() override {
        host = std::make_shared<SensorHost>();
        Host::setHostServices(host);
        auto* store = DataManager::getInstance();
        // The data store and the stage outlive the test. Without saving their scales here and
        // putting them back in TearDown, later suites would run with the values of this one.
        savedScale = store->mapScale;
        store->mapScale = 10.0;
        savedContentScale = Platform::Stage::getInstance().getContentScaleFactor();
        Platform::Stage::getInstance().setContentScaleFactor(1.0f);
        engine = std::make_shared<FakeEngine>();
        // A long straight walkway northwards (venue y falls), 100 m in all.
        engine->route = {node(100, 1000, 1, 50), node(100, 500, 1, 50), node(100, 0, 1, 0)};
        engine->location = {100.0f, 1000.0f, 1};
        // A calculator of its own for each test, rather than getInstance(), keeps steps, attempts
        // and offsets from carrying over.
        calculator = std::make_unique<BearingCalculator>(engine);
        calculator->setContentHeight(kHeight);
    }
    void TearDown() override {
        Host::setHostServices(nullptr);
        DataManager::getInstance()->mapScale = savedScale;
        Platform::Stage::getInstance().setContentScaleFactor(savedContentScale);
    }

    // One frame; `walk` moves the user before it.
    void frames(int count, const std::function<void(int)>& walk = {}) {
        for (int i = 0; i < count; ++i) {
            if (walk) {
                // The index starts at 0 in each frames() call, and the move comes before update()
                // so that the frame already sees the new position.
                walk(i);
            }
            calculator->update(kDt);
        }
    }
    // Half a metre north per frame from the start of the walkway.
    std::function<void(int)> walkNorth(float startY = 1000.0f) {
        // The + 1 makes the first frame a real move, from 1000 to 995, which is 0.5 m. A second
        // frames() call with the same walk would jump back to startY, so tests that walk on set
        // the next position themselves.
        return [this, startY](int i) { engine->location = {100.0f, startY - 5.0f * static_cast<float>(i + 1), 1}; };
    }
    // Each getBearing() call feeds the filter one more reading, so the value is read 200 times and
    // the last one counts as settled.
    float settledBearing() {
        float b = 0.0f;
        for (int i = 0; i < 200; ++i) {
            b = calculator->getBearing();
        }
        return b;
    }

    std::shared_ptr<SensorHost> host;
    std::shared_ptr<FakeEngine> engine;
    std::unique_ptr<BearingCalculator> calculator;
    double savedScale = 0.0;
    float savedContentScale = 1.0f;
};

TEST_F(BearingCalculatorTest, KalmanFilterFollowsTheCompassWithoutOffsets) {
    engine->compass = 100.0f;
    // Each reading closes part of the gap to 100: two thirds of it at first, then 0.625 of the
    // remaining 33.33 (87.5), then about 0.619 of the remaining 12.5 (95.24).
    EXPECT_NEAR(calculator->getBearing(), 66.67f, 0.01f);
    EXPECT_NEAR(calculator->getBearing(), 87.5f, 0.01f);
    EXPECT_NEAR(calculator->getBearing(), 95.24f, 0.01f);
}

TEST_F(BearingCalculatorTest, KalmanFilterTurnsTheShorterWayRoundNorth) {
    // From west round to north-east: the filtered heading must pass north,
    // never face south on the way.
    engine->compass = 270.0f;
    for (int i = 0; i < 20; ++i) calculator->getBearing();
    ASSERT_NEAR(calculator->getBearing(), 270.0f, 0.5f);
    // From 270 to 20 the short way is 110 degrees up through 360, the long way 250 degrees down
    // through 180. Filtering the plain difference of -250 would lead through the band that the
    // loop forbids.
    engine->compass = 20.0f;
    for (int i = 0; i < 20; ++i) {
        const float b = calculator->getBearing();
        EXPECT_TRUE(b >= 0.0f && b < 360.0f) << b;
        EXPECT_FALSE(b > 90.0f && b < 265.0f) << "facing south after " << i << " readings: " << b;
    }
    EXPECT_NEAR(calculator->getBearing(), 20.0f, 0.5f);
    // And back again across north the other way.
    engine->compass = 340.0f;
    // From 20 to 340 is 40 degrees down through 0, so readings may lie just above 0 or just below
    // 360, but not between 30 and 330.
    for (int i = 0; i < 20; ++i) {
        const float b = calculator->getBearing();
        EXPECT_FALSE(b > 30.0f && b < 330.0f) << b;
    }
}

TEST_F(BearingCalculatorTest, StraightSteadyWalkBecomesABearingOffset) {
    auto* realEngine = Engine::CoreEngine::getInstance();
    // The finished flag lives in the process-wide engine, not in FakeEngine. It is cleared first
    // so that the true found below must come from this walk, and cleared again afterwards for
    // other tests.
    realEngine->setCalibrationFinished(false);

    frames(1); // navigating on a long straight route: the attempt starts by itself
    ASSERT_TRUE(calculator->isCalibrating());
    EXPECT_EQ(calculator->getAttemptCount(), 1);
    EXPECT_EQ(calculator->getCalibrationStartTime(), 1000);
    // Walking frame 20 reaches y 900 after 20 * 0.5 = 10 s and completes the attempt. Frame 21
    // shows that no new attempt follows at once.
    frames(21, walkNorth());

    EXPECT_EQ(host->names(), (std::vector<std::string>{"Ar_Calibrate_Start", "Ar_Calibrate_Ready"}));
    // The start event goes out with the first step rather than when the attempt begins, hence y
    // 995 and not the standing position of 1000.
    const auto* start = host->last("Ar_Calibrate_Start");
    EXPECT_FLOAT_EQ(start->number("px1"), 100.0f);
    EXPECT_FLOAT_EQ(start->number("py1"), 995.0f);

    const auto* ready = host->last("Ar_Calibrate_Ready");
    ASSERT_NE(ready, nullptr);
    for (const char* key : {"px1", "py1", "px2", "py2", "px3", "py3", "calibrated_bearing", "avg_bearing",
                            "bearing_array", "view", "duration"}) {
        EXPECT_EQ(ready->parameters.count(key), 1u) << key;
    }
    EXPECT_FLOAT_EQ(ready->number("px1"), 100.0f);
    EXPECT_FLOAT_EQ(ready->number("py1"), 995.0f);
    EXPECT_FLOAT_EQ(ready->number("py3"), 900.0f);
    EXPECT_NEAR(ready->number("avg_bearing"), 30.0f, 1e-3f);
    EXPECT_EQ(std::get<int32_t>(ready->parameters.at("view")), 1);
    EXPECT_GE(ready->number("duration"), 10.0f);
    // One sample a second, each the device yaw in degrees.
    const std::string samples = std::get<std::string>(ready->parameters.at("bearing_array"));
    size_t sampleCount = 0;
    // For the last sample find() returns npos, which min() turns into the text length; at then
    // becomes length + 1 and ends the loop. An empty text would still enter once and make
    // std::stof throw.
    for (size_t at = 0; at <= samples.size();) {
        const size_t comma = std::min(samples.find(',', at), samples.size());
        EXPECT_NEAR(std::stof(samples.substr(at, comma - at)), 30.0f, 1e-3f);
        ++sampleCount;
        at = comma + 1;
    }
    EXPECT_GE(sampleCount, 9u);

    EXPECT_FALSE(calculator->isCalibrating());
    EXPECT_EQ(calculator->getBearingRecordCount(), 1);
    EXPECT_NEAR(calculator->getBearingOffset(-1), 0.0f, 1e-3f); // walked due north
    EXPECT_NEAR(calculator->getTuringYaw(), 30.0f, 1e-3f);
    // Success sets the attempt count back to 0, whereas a failed attempt moves on to the next
    // number.
    EXPECT_EQ(calculator->getAttemptCount(), 0);
    EXPECT_EQ(calculator->getCalibrationDuration(), 0.0f);
    EXPECT_TRUE(realEngine->isCalibrationFinished());
    realEngine->setCalibrationFinished(false);

    // The heading now follows the device: 30 degrees of turn is 30 degrees of bearing.
    EXPECT_NEAR(settledBearing(), 0.0f, 1e-3f);
    // The offset of 0 was taken at yaw 30, so yaw 60 gives 0 + (60 - 30) = 30. The compass still
    // reads 0, so this answer can only come from the device yaw.
    host->yawDegrees = 60.0f;
    frames(1);
    EXPECT_NEAR(settledBearing(), 30.0f, 1e-3f);
}

TEST_F(BearingCalculatorTest, ShortWalkNeverCompletesAnAttempt) {
    frames(1);
    // 4 m in 40 steps of 10 cm, so that steps keep coming after the minimum duration.
    frames(60, [this](int i) {
        // min() stops the user at y 960 after 40 frames, and the last 20 frames stand still and
        // add no step. The first and last steps are 3.9 m apart: there is time enough for a
        // verdict, but not enough length.
        const float y = 1000.0f - 1.0f * static_cast<float>(std::min(i + 1, 40));
        engine->location = {100.0f, y, 1};
    });
    EXPECT_EQ(calculator->getSteps().size(), 40u);
    EXPECT_EQ(host->names(), (std::vector<std::string>{"Ar_Calibrate_Start"}));
    EXPECT_TRUE(calculator->isCalibrating());
    EXPECT_EQ(calculator->getBearingRecordCount(), 0);
}

TEST_F(BearingCalculatorTest, CrookedWalkFailsAsNotALineAndRestarts) {
    frames(1);
    // North-east for 10 steps, then north-west: the middle step is far off the line.
    frames(20, [this](int i) {
        const float k = static_cast<float>(i + 1);
        // x climbs to 200 at k = 10 and is back at 100 for k = 20. The first step (110, 990) and
        // the last (100, 800) lie almost north-south of each other, while the step at (200, 900)
        // is over 9 m off the line between them.
        const float x = i < 10 ? 100.0f + 10.0f * k : 300.0f - 10.0f * k;
        engine->location = {x, 1000.0f - 10.0f * k, 1};
    });
    EXPECT_EQ(host->names(), (std::vector<std::string>{"Ar_Calibrate_Start", "Ar_Calibrate_Fail"}));
    const auto* fail = host->last("Ar_Calibrate_Fail");
    EXPECT_EQ(std::get<int32_t>(fail->parameters.at("is_line")), 0);
    EXPECT_EQ(fail->parameters.count("px2"), 1u);
    EXPECT_EQ(fail->parameters.count("calibrated_bearing"), 1u);
    EXPECT_GE(fail->number("duration"), 10.0f);
    // The next attempt begins in the same frame as the failure, so calibration is still running,
    // with count 2 and no steps yet.
    EXPECT_TRUE(calculator->isCalibrating());
    EXPECT_EQ(calculator->getAttemptCount(), 2);
    EXPECT_TRUE(calculator->getSteps().empty());
    EXPECT_EQ(calculator->getBearingRecordCount(), 0);
}

TEST_F(BearingCalculatorTest, LineAgainstTheCompassFails) {
    frames(1);
    frames(19, walkNorth());
    // 19 steps are in, and the next one at y 900 completes the 10 s. The walked line points to 0
    // degrees while the compass now says 90, so the line itself passes (is_line is 1) but no
    // offset is stored.
    engine->compass = 90.0f; // the compass swings just before the attempt
    frames(1, [this](int) { engine->location = {100.0f, 900.0f, 1}; });
    const auto* fail = host->last("Ar_Calibrate_Fail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(std::get<int32_t>(fail->parameters.at("is_line")), 1);
    EXPECT_EQ(calculator->getBearingRecordCount(), 0);
    EXPECT_TRUE(calculator->isCalibrating());
}

TEST_F(BearingCalculatorTest, YawTurnBetweenStepsStartsTheWalkAgain) {
    frames(1);
    frames(6, walkNorth());
    ASSERT_EQ(calculator->getSteps().size(), 6u);
    // The yaw jumps by 30 degrees between y 970 and y 960. The six earlier steps and the yaw
    // samples are dropped and the new position becomes the first step, while the running step
    // count goes on to 7.
    host->yawDegrees = 60.0f;
    frames(1, [this](int) { engine->location = {100.0f, 960.0f, 1}; });
    EXPECT_TRUE(calculator->isTurnDetected());
    ASSERT_EQ(calculator->getSteps().size(), 1u);
    EXPECT_TRUE(calculator->getYawSamples().empty());
    EXPECT_EQ(calculator->getStepCount(), 7);
}

TEST_F(BearingCalculatorTest, RouteEndingSoonStopsWithTheCodeOfWhatComesNext) {
    struct Case {
        int pathType;
        int code;
    };
    // Each pair is the path type of the next node and the code expected for it. Types 14 and 1
    // have no code of their own and give 0.
    const Case cases[] = {{2, 1}, {5, 2}, {6, 3}, {9, 4}, {10, 5}, {11, 6}, {13, 7}, {15, 8}, {14, 0}, {1, 0}};
    for (const auto& c : cases) {
        host->events.clear();
        // 10 m of walkway before the feature (or before the end of the route).
        engine->route = {node(100, 1000, 1, 10), node(100, 900, c.pathType, 0)};
        // The previous case ended its attempt, so each case starts one by hand. With the events
        // cleared, last() cannot find the stop of an earlier case.
        calculator->startCalibration();
        frames(1);
        const auto* stop = host->last("Ar_Calibrate_Stop");
        ASSERT_NE(stop, nullptr) << c.pathType;
        EXPECT_EQ(std::get<int32_t>(stop->parameters.at("type")), c.code) << c.pathType;
        EXPECT_FALSE(calculator->isCalibrating());
        EXPECT_EQ(BearingCalculator::stopTypeCode(c.pathType), c.code);
    }
}

TEST_F(BearingCalculatorTest, StopBeaconTypeEndsTheAttempt) {
    frames(1);
    // The attempt is already running when the beacon type changes. The next update stops it with
    // code 0, the same code as for a walkway that simply ends.
    engine->beaconType = 4;
    frames(1, walkNorth());
    const auto* stop = host->last("Ar_Calibrate_Stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(std::get<int32_t>(stop->parameters.at("type")), 0);
    EXPECT_FALSE(calculator->isCalibrating());
}

TEST_F(BearingCalculatorTest, TurnWithinTheStraightAheadDistanceStopsSilently) {
    frames(1);
    // 3 m north, then east: the turn is nearer than the straight-ahead distance.
    engine->route = {node(100, 1000, 1, 3), node(100, 970, 1, 3), node(130, 970, 1, 30), node(430, 970, 1, 0)};
    frames(1, walkNorth());
    EXPECT_FALSE(calculator->isCalibrating());
    // 36 m of route remain, so the bend stops the attempt and not the end of the route. There is
    // no start event either, because the attempt ends before a first step is reported.
    EXPECT_TRUE(host->events.empty());
}

TEST_F(BearingCalculatorTest, UnusablePositionsRecordNoStep) {
    // One reading has -1 in its third field, the other sits exactly at the origin; either is
    // enough to be ignored.
    const LocationVertexReading unusable[] = {{100.0f, 900.0f, -1}, {0.0f, 0.0f, 1}};
    for (const auto& location : unusable) {
        calculator->startCalibration();
        engine->location = location;
        frames(3);
        EXPECT_TRUE(calculator->getSteps().empty());
    }
    // The same position twice is one step, also in a venue without a map scale
    // (where every distance in metres is undefined).
    const struct {
        double scale;
        float y;
    } standing[] = {{10.0, 900.0f}, {0.0, 800.0f}};
    // With a scale of 0, standing still is 0 / 0 metres. That is NaN and fails every ordered
    // comparison, so a repeated position has to be recognised without metres.
    for (const auto& c : standing) {
        SCOPED_TRACE(c.scale);
        DataManager::getInstance()->mapScale = c.scale;
        calculator->startCalibration();
        engine->location = {100.0f, c.y, 1};
        frames(3);
        EXPECT_EQ(calculator->getSteps().size(), 1u);
        // startCalibration() restarts the step count too; otherwise the second case would end at
        // 2.
        EXPECT_EQ(calculator->getStepCount(), 1);
    }
}

TEST_F(BearingCalculatorTest, NoAttemptStartsOutsideNavigationOrTooSoon) {
    engine->mode = 2;
    frames(3);
    EXPECT_FALSE(calculator->isCalibrating());

    engine->mode = 1;
    // The clock still reads 1000 in the following frame, so the wait has not passed; at 1006 it
    // has.
    calculator->addCalibrationCount(0.0f); // accepting an offset restarts the wait
    frames(1);
    EXPECT_FALSE(calculator->isCalibrating());
    engine->now += 6;
    frames(1);
    EXPECT_TRUE(calculator->isCalibrating());
}

TEST_F(BearingCalculatorTest, OffsetsKeepTheNewestTen) {
    for (int i = 1; i <= 11; ++i) {
        calculator->addCalibrationCount(static_cast<float>(i));
    }
    EXPECT_EQ(calculator->getBearingRecordCount(), 10);
    // After eleven additions the value 1 has been dropped, so index 0 is the oldest one kept, 2,
    // and -1 means the newest, 11. The calibration count is not capped and stays at 11.
    EXPECT_EQ(calculator->getBearingOffset(0), 2.0f);
    EXPECT_EQ(calculator->getBearingOffset(-1), 11.0f);
    EXPECT_EQ(calculator->getAverageYaws().size(), 10u);
    EXPECT_EQ(calculator->getCalibrationCount(), 11);

    Testing::LogCapture logs;
    // Valid indexes are 0 to 9 and -1. Others give 0 instead of failing, and index 10 leaves one
    // log line.
    EXPECT_EQ(calculator->getBearingOffset(10), 0.0f);
    EXPECT_EQ(calculator->getBearingOffset(-2), 0.0f);
    EXPECT_EQ(logs.count("getBearingOffset: index 10 outside the 10 offsets"), 1u);

    calculator->resetCalibration();
    EXPECT_EQ(calculator->getBearingRecordCount(), 0);
    // With no offsets, -1 has nothing to refer to and gives 0.
    EXPECT_EQ(calculator->getBearingOffset(-1), 0.0f);
}

TEST(BearingFormulas, YawSpreadAndSampleText) {
    // The spread is the mean absolute deviation from the mean: 10, 0 and 10 around 20 make 20 / 3.
    // A standard deviation would be about 8.16.
    EXPECT_NEAR(BearingCalculator::yawSpread({10.0f, 20.0f, 30.0f}), 20.0f / 3.0f, 1e-4f);
    // Across north the turn is the short way round.
    EXPECT_NEAR(BearingCalculator::yawSpread({350.0f, 10.0f}), 10.0f, 1e-4f);
    EXPECT_EQ(BearingCalculator::yawSpread({}), 0.0f);

    EXPECT_EQ(BearingCalculator::formatYawSamples({1.5f, 2.5f}), "1.500000,2.500000");
    EXPECT_EQ(BearingCalculator::formatYawSamples({}), "");
}

TEST(BearingTimer, ProcessCalculatorRunsOnTheEngineTimer) {
    auto& stage = Platform::Stage::getInstance();
    stage.setManualClock(true);
    // The test thread is declared the engine thread, and with the manual clock time moves only
    // through step().
    Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
    auto* calculator = BearingCalculator::getInstance();
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator, BearingCalculator::getInstance());
    // getInstance() has already registered the calculator's update with the stage scheduler, so
    // step() drives it and the test never calls update() itself.
    EXPECT_TRUE(stage.getScheduler().isScheduled("update", calculator));

    auto host = std::make_shared<SensorHost>();
    Host::setHostServices(host);
    calculator->startCalibration();
    for (int i = 0; i < 3; ++i) {
        stage.step(1.0f / 60.0f);
    }
    // The engine holds no route, so the first frame ends the attempt.
    EXPECT_FALSE(calculator->isCalibrating());
    ASSERT_FALSE(host->events.empty());
    EXPECT_EQ(host->events.front().name, "Ar_Calibrate_Stop");
    Host::setHostServices(nullptr);
}

} // namespace
} // namespace Velm::Positioning
