/*
 * Turns straight walks into bearing offsets and answers heading queries from them. On each frame,
 * update reads the outside inputs without the calculator's lock, then takes the lock, and
 * frameLocked decides whether an attempt starts, samples yaw, ends or gains a step.
 * handleStepLocked checks the collected walk and either records an offset, restarts the attempt or
 * goes on collecting. Methods ending in Locked expect the caller to hold mutex_. Analytics and
 * motion callbacks are queued in an Outbox under the lock, and deliver runs them after its
 * release.
 */
#include "positioning/BearingCalculator.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>

#include "data/DataManager.h"
#include "host/AnalyticsLogger.h"
#include "platform/Log.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"
#include "positioning/MontionManager.h"
#include "routing/BaseEdge.h"
#include "routing/DouglasPeucker.h"
#include "routing/TurnDirection.h"
#include "util/MeasurementHelper.h"

namespace Velm::Positioning {
namespace {

constexpr float kRadToDeg = 57.29578f;
// In map units, because it is applied to node positions before any division by mapScale; the line,
// walk-ahead and walked-line limits below are in metres.
constexpr float kSimplifyEpsilon = 9.8f;
constexpr float kMinLineLength = 15.0f;
constexpr float kMinWalkAhead = 15.0f;
constexpr float kTurnYawLimit = 20.0f;
constexpr float kCompassAgreement = 40.0f;
constexpr float kMaxYawSpread = 10.0f;
constexpr float kMinWalkedLine = 5.0f;
constexpr int64_t kRestartAfterSeconds = 5;
constexpr size_t kMaxOffsets = 10;
constexpr int kStopBeaconType = 4;

using Util::MeasurementHelper;
using Vec2 = glm::vec2;

bool isWalkingType(int type) { return Routing::BaseEdge::isWalkable(type); }

Routing::Point toPoint(const Vec2& v) { return Routing::Point(v.x, v.y, 0.0f); }

float yawDegreesNow() { return MontionManager::getInstance()->getYawAngle() * kRadToDeg; }

} // namespace

float BearingKalmanFilter::update(float measurement) {
    constexpr float kProcessNoise = 0.1f;
    constexpr float kMeasurementNoise = 0.1f;
    const float predicted = covariance_ + kProcessNoise;
    gain_ = predicted / (predicted + kMeasurementNoise);
    // A heading is an angle: the filter follows the shorter way round, so a
    // turn from 350 to 10 degrees passes north, not south (which told people
    // walking their route they walked the wrong way).
    float step = std::fmod(measurement - value_, 360.0f);
    // fmod leaves the step between -360 and 360, so one correction is enough: from 350 to 10 it is
    // -340, which becomes +20.
    if (step > 180.0f) step -= 360.0f;
    if (step < -180.0f) step += 360.0f;
    value_ = value_ + gain_ * step;
    // fmod keeps the sign of its input, hence the extra 360 for negatives. A first measurement of
    // 350 steps from 0 by -10 * 0.667 to -6.67, which is stored as 353.33.
    if (value_ < 0.0f || value_ >= 360.0f) {
        value_ = std::fmod(value_, 360.0f);
        if (value_ < 0.0f) value_ += 360.0f;
    }
    covariance_ = (1.0f - gain_) * predicted;
    return value_;
}

// Types not listed give 0. That includes 1, the value frameLocked keeps when no leg ahead
// interrupts the walkways.
int BearingCalculator::stopTypeCode(int pathType) {
    switch (pathType) {
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    case 6:
    case 7:
        return 3;
    case 9:
        return 4;
    case 10:
        return 5;
    case 11:
        return 6;
    case 13:
        return 7;
    case 15:
        return 8;
    default:
        return 0;
    }
}

// A snapshot of the outside values for one frame. Without an environment the defaults stay: map
// mode 0 keeps attempts from starting by themselves, and map id -1 keeps steps from being
// recorded.
struct BearingCalculator::FrameInputs {
    float yaw = kNoYaw;
    float compass = 0.0f;
    int mapMode = 0;
    int previousBeaconType = 0;
    std::vector<RouteAheadNode> route;
    LocationVertexReading location;
    bool arScene = false;
    int64_t now = 0;
    double mapScale = 0.0;
};

namespace {
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}
BearingCalculator::EnvironmentFactory& environmentFactory() {
    static BearingCalculator::EnvironmentFactory f;
    return f;
}
// The factory is copied under the mutex and called outside it, so a factory that itself installs
// another one does not deadlock. Gives null when none is installed.
std::shared_ptr<BearingEnvironment> makeProcessEnvironment() {
    BearingCalculator::EnvironmentFactory f;
    {
        std::lock_guard<std::mutex> lock(factoryMutex());
        f = environmentFactory();
    }
    return f ? f() : nullptr;
}
} // namespace

// Has an effect on the process calculator only if called before the first getInstance, which reads
// the factory once.
void BearingCalculator::setProcessEnvironmentFactory(EnvironmentFactory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex());
    environmentFactory() = std::move(factory);
}

// The static initializer runs once, even when several threads arrive together. The calculator is
// never deleted, so the raw pointer captured by the timer stays valid. If the allocation fails,
// null is kept and returned to later callers as well.
BearingCalculator* BearingCalculator::getInstance() {
    static BearingCalculator* instance = [] {
        auto* calculator = new (std::nothrow) BearingCalculator(makeProcessEnvironment());
        if (calculator == nullptr) {
            return calculator;
        }
        MontionManager::getInstance()->startUpdateDeviceMotion();
        auto scheduleFrames = [calculator] {
            Platform::Stage::getInstance().getScheduler().schedule([calculator](float dt) { calculator->update(dt); },
                                                                   calculator, kFrameInterval, false, "update");
        };
        // The timer belongs to the engine thread; a host thread hands the scheduling over.
        if (Platform::TaskQueue::engine().isEngineThread()) {
            scheduleFrames();
        } else {
            // Frames begin only after the engine thread has run this task, so the returned
            // calculator may not have been stepped yet.
            Platform::TaskQueue::engine().post(scheduleFrames);
        }
        return calculator;
    }();
    return instance;
}

BearingCalculator::BearingCalculator(std::shared_ptr<BearingEnvironment> environment)
    : environment_(std::move(environment)) {}

BearingCalculator::~BearingCalculator() = default;

BearingCalculator::FrameInputs BearingCalculator::readInputs() {
    // Everything outside the calculator is read before its lock is taken, so the
    // lock never nests inside the engine's own.
    FrameInputs in;
    in.yaw = yawDegreesNow();
    if (environment_) {
        in.compass = environment_->compassHeading();
        in.mapMode = environment_->mapMode();
        in.previousBeaconType = environment_->previousBeaconType();
        in.route = environment_->routeAhead();
        in.location = environment_->currentLocationVertex();
        in.arScene = environment_->arSceneExists();
        in.now = environment_->nowSeconds();
    }
    // The store's lock covers just this one read and is released before update takes mutex_.
    // Without a store the scale stays 0, which frameLocked treats as unknown.
    if (auto* store = DataManager::getInstance()) {
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        in.mapScale = store->mapScale;
    }
    return in;
}

// Must run without mutex_ held, since the messages call into other components. Each has its own
// try block, so one that throws does not hold back those after it.
void BearingCalculator::deliver(Outbox& out) {
    for (auto& send : out) {
        try {
            send();
        } catch (const std::exception& e) {
            Platform::Log::debug("main", "calibration report failed: %s", e.what());
        } catch (...) {
            Platform::Log::debug("main", "calibration report failed");
        }
    }
}

void BearingCalculator::update(float dt) {
    // Declared outside the try block so that messages queued before an exception are still
    // delivered below.
    Outbox out;
    try {
        FrameInputs in = readInputs();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        frameLocked(dt, in, out);
    } catch (const std::exception& e) {
        // Nothing may escape the engine timer; the next frame runs as usual.
        Platform::Log::debug("main", "calibration frame skipped: %s", e.what());
    }
    deliver(out);
}

// While idle, it only checks whether an attempt may start. During an attempt it goes through yaw
// sampling, the end of the walkway, a turn ahead and finally the user's position, in that order.
void BearingCalculator::frameLocked(float dt, const FrameInputs& in, Outbox& out) {
    yaw = in.yaw;

    // Walkways straight ahead on the route, and what ends them.
    std::vector<Vec2> ahead;
    double walkAhead = 0.0;
    int stopType = 1;
    for (const auto& node : in.route) {
        if (!isWalkingType(node.pathType)) {
            stopType = node.pathType;
            break;
        }
        ahead.push_back(node.position.toVec2());
        walkAhead += node.nextEdgeDistance;
    }
    // Simplifying drops nodes that lie nearly on a line, so the first leg measured below spans the
    // whole straight stretch and not merely the distance to the next node.
    ahead = Routing::DouglasPeucker::douglasPeucker(ahead, kSimplifyEpsilon);
    float firstLeg = 0.0f;
    // Without a venue scale there is no length to compare, and no attempt starts by itself.
    if (ahead.size() >= 2 && in.mapScale > 0.0) {
        // Dividing by mapScale gives metres: 200 map units at a scale of 10 make 20, enough for
        // the 15 metre minimum.
        firstLeg = static_cast<float>(toPoint(ahead[0]).distance(toPoint(ahead[1])) / in.mapScale);
    }

    if (!calibrating) {
        // calibrationStartTime holds the last start or the last recorded offset, and the wait is
        // strict: after a start at second 100, second 105 is too early and 106 will do. Sampling
        // begins with the following frame.
        if (in.mapMode == 1 && in.now - calibrationStartTime > kRestartAfterSeconds && firstLeg >= kMinLineLength) {
            startCalibrationLocked(in.yaw, in.now);
        }
        return;
    }

    sampleTimer += dt;
    if (sampleTimer >= 1.0f) {
        bool compassDisagrees = false;
        // A walked direction needs two positions; before that, samples are taken without the
        // compass check.
        if (steps.size() >= 2) {
            const float walked = MeasurementHelper::bearingBetweenPositions(steps.front(), steps.back());
            compassDisagrees = MeasurementHelper::differenceBetweenTwoDegree(MeasurementHelper::roundDegree(in.compass),
                                                                             walked) >= kCompassAgreement;
        }
        // The timer is cleared only when a sample is taken. While the compass is 40 degrees or
        // more off the walked line, the check therefore repeats on each frame instead of waiting
        // another second.
        if (!compassDisagrees) {
            yawSamples.push_back(yaw);
            sampleTimer = 0.0f;
        }
    }
    calibrationDuration += dt;

    // An empty route leaves walkAhead at 0 and so ends the attempt here too.
    if (walkAhead < kMinWalkAhead || in.previousBeaconType == kStopBeaconType) {
        stopCalibrationLocked();
        out.emplace_back([code = stopTypeCode(stopType)] {
            Host::AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Stop", {{"type", code}});
        });
    }

    // A turn within the straight-ahead distance ends the attempt.
    std::vector<Vec2> nearAhead;
    double nearSum = 0.0;
    for (const auto& node : in.route) {
        if (!isWalkingType(node.pathType)) {
            break;
        }
        nearAhead.push_back(node.position.toVec2());
        nearSum += node.nextEdgeDistance;
        // The node whose leg reaches the limit is still included: with the default 8 metres, legs
        // of 3, 3 and 4 give three nodes and a sum of 10.
        if (nearSum >= straightAheadDistance) {
            break;
        }
    }
    nearAhead = Routing::DouglasPeucker::douglasPeucker(nearAhead, kSimplifyEpsilon);
    // A bend needs three points after simplification, and 1 is the one result that lets the
    // attempt go on. Unlike the stop above, this one queues no analytics event.
    if (nearAhead.size() >= 3 &&
        Routing::turnDirection(toPoint(nearAhead[0]), toPoint(nearAhead[1]), toPoint(nearAhead[2])) != 1) {
        stopCalibrationLocked();
        return;
    }

    if (yaw == kNoYaw) {
        Platform::Log::console("UNKNOWN_BEARING - skip");
        return;
    }

    const auto& v = in.location;
    // Map id -1 or the exact point (0, 0) counts as no location. Returning before lastPosition
    // changes keeps the last usable position for the next comparison.
    if (v.mapId == -1 || (v.x == 0.0f && v.y == 0.0f)) {
        return;
    }
    const Vec2 p = MeasurementHelper::convertPointToMapCoordinate(Vec2(v.x, v.y), contentHeight);
    // Compared as points too: without a venue scale the distance in metres is
    // not a number, and a user standing still would be recorded every frame.
    const bool unchanged = p == lastPosition;
    const float moved = MeasurementHelper::distanceBetweenPositions(lastPosition, p);
    lastPosition = p;
    if (unchanged || moved == 0.0f) {
        return;
    }
    handleStepLocked(p, in, out);
}

// Called for a position that has changed. The first one opens the walk and sets the reference yaw;
// later ones extend it until the minimums are met, and then the walk is judged for length,
// straightness, steady yaw and agreement with the compass.
void BearingCalculator::handleStepLocked(const Vec2& p, const FrameInputs& in, Outbox& out) {
    if (steps.empty()) {
        steps.push_back(p);
        ++stepCount;
        lastStepYaw = yaw;
        const Vec2 first = toVenuePoint(p);
        out.emplace_back([first] {
            Host::AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Start", {{"px1", first.x}, {"py1", first.y}});
        });
        return;
    }
    steps.push_back(p);
    ++stepCount;

    // lastStepYaw stays fixed until the minimums below are met, so slow drift adds up. From a
    // reference of 10, a step at 20 is kept, but one at 31 differs by 21 and restarts the walk.
    // The attempt's duration and stepCount carry on.
    if (MeasurementHelper::differenceBetweenTwoDegree(yaw, lastStepYaw) > kTurnYawLimit) {
        // The user turned: the walk starts again from here.
        turnDetected = true;
        steps.assign(1, p);
        yawSamples.clear();
        lastStepYaw = yaw;
        return;
    }

    // All three minimums must hold together; until then the steps and samples simply accumulate.
    if (calibrationDuration < minCalibrationDuration || static_cast<int>(steps.size()) < minStepCount ||
        static_cast<int>(yawSamples.size()) < minYawSampleCount) {
        return;
    }

    lastStepYaw = yaw;
    const Vec2 first = steps.front();
    const Vec2 last = steps.back();
    // The steps are kept, so a walk that is still too short can grow and be judged again at the
    // next position.
    if (MeasurementHelper::distanceBetweenPositions(first, last) <= kMinWalkedLine) {
        return;
    }

    const Vec2 midpoint = first + 0.5f * (last - first);
    Vec2 middle = steps.front();
    // A negative value means no step has been measured yet. For steps at 0, 4 and 10 along a line
    // the midpoint is 5, the distances are 5, 1 and 5, and the step at 4 is chosen. On a tie the
    // earlier step wins.
    float nearest = -1.0f;
    for (const auto& s : steps) {
        const float d = toPoint(s).distance(toPoint(midpoint));
        if (nearest < 0.0f || d < nearest) {
            nearest = d;
            middle = s;
        }
    }

    if (Routing::turnDirection(toPoint(first), toPoint(middle), toPoint(last)) != 1) {
        failAttemptLocked(0, first, middle, last, in, out);
        return;
    }

    const float spread = yawSpread(yawSamples);
    // Unsteady yaw discards the walk but not the attempt: calibrating and the duration stay as
    // they are, and the next changed position becomes a first step again.
    if (spread >= kMaxYawSpread) {
        yawSamples.clear();
        steps.clear();
        return;
    }

    const float bearing = MeasurementHelper::bearingBetweenPositions(first, last);
    if (MeasurementHelper::differenceBetweenTwoDegree(MeasurementHelper::roundDegree(in.compass), bearing) >=
        kCompassAgreement) {
        ++failCount;
        failAttemptLocked(1, first, middle, last, in, out);
        return;
    }

    // Must come before the event is built, because it sets turnYaw and adds the offset that
    // getBearingLocked uses. The event in turn must be built before stopCalibrationLocked clears
    // yawSamples.
    addCalibrationCountLocked(bearing, in.now, out);
    const Vec2 a = toVenuePoint(first);
    const Vec2 b = toVenuePoint(middle);
    const Vec2 c = toVenuePoint(last);
    Host::AnalyticsParameters ready{
        {"px1", a.x},
        {"py1", a.y},
        {"px2", b.x},
        {"py2", b.y},
        {"px3", c.x},
        {"py3", c.y},
        {"calibrated_bearing", getBearingLocked(in.compass)},
        {"avg_bearing", turnYaw},
        {"bearing_array", formatYawSamples(yawSamples)},
        {"view", in.arScene ? 2 : 1},
        {"duration", calibrationDuration},
    };
    // The lambda owns the parameters, since it runs after this frame's locals are gone; mutable
    // lets it move them into the logger.
    out.emplace_back([ready = std::move(ready)]() mutable {
        Host::AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Ready", std::move(ready));
    });
    // Attempts are thus counted since the last walk that produced an offset.
    attemptCount = 0;
    stopCalibrationLocked();
    failCount = 0;
    calibrationDuration = 0.0f;
}

// Reports the failed walk and begins a new attempt at once. The points must not refer into steps,
// because the restart at the end clears that vector; the caller passes its own copies.
void BearingCalculator::failAttemptLocked(int isLine, const Vec2& first, const Vec2& middle, const Vec2& last,
                                          const FrameInputs& in, Outbox& out) {
    Host::AnalyticsParameters failed{{"is_line", isLine}};
    const Vec2 a = toVenuePoint(first);
    const Vec2 b = toVenuePoint(middle);
    const Vec2 c = toVenuePoint(last);
    // The coordinates are sent as a complete set or not at all: a single 0 among the six leaves
    // them all out, while the other parameters still go.
    if (a.x != 0.0f && a.y != 0.0f && b.x != 0.0f && b.y != 0.0f && c.x != 0.0f && c.y != 0.0f) {
        failed["px1"] = a.x;
        failed["py1"] = a.y;
        failed["px2"] = b.x;
        failed["py2"] = b.y;
        failed["px3"] = c.x;
        failed["py3"] = c.y;
    }
    failed["bearing_array"] = formatYawSamples(yawSamples);
    failed["calibrated_bearing"] = getBearingLocked(in.compass);
    failed["duration"] = calibrationDuration;
    out.emplace_back([failed = std::move(failed)]() mutable {
        Host::AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Fail", std::move(failed));
    });
    // Comes last because it clears the samples and the duration reported above.
    startCalibrationLocked(in.yaw, in.now);
}

Vec2 BearingCalculator::toVenuePoint(const Vec2& mapCoordinate) const {
    return MeasurementHelper::convertMapCoordinateToPoint(mapCoordinate, contentHeight);
}

std::string BearingCalculator::formatYawSamples(const std::vector<float>& samples) {
    std::string text;
    // 64 characters are enough for any float: the longest has a sign, 39 digits, the point and 6
    // decimals, 47 in all. Samples 1.5 and 2 give "1.500000,2.000000".
    char buffer[64];
    for (size_t i = 0; i < samples.size(); ++i) {
        std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(samples[i]));
        if (i > 0) {
            text += ",";
        }
        text += buffer;
    }
    return text;
}

float BearingCalculator::yawSpread(const std::vector<float>& samples) {
    if (samples.empty()) {
        return 0.0f;
    }
    float spread = 0.0f;
    // Writing i + 1 < size avoids subtracting from an unsigned size. Turns of 4 and then 6 degrees
    // between three samples give 10 / 3 = 3.33, and a single sample gives 0.
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        spread += MeasurementHelper::differenceBetweenTwoDegree(MeasurementHelper::roundDegree(samples[i]),
                                                                MeasurementHelper::roundDegree(samples[i + 1]));
    }
    return spread / static_cast<float>(samples.size());
}

// Not a pure read: each call advances the filter, so frequent callers pull the smoothed heading
// towards the raw one faster. The compass is read before the lock, as in readInputs.
float BearingCalculator::getBearing() {
    const float compass = environment_ ? environment_->compassHeading() : 0.0f;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return getBearingLocked(compass);
}

float BearingCalculator::getBearingLocked(float compass) {
    // Once an offset exists the compass is ignored. With a newest offset of 90, turnYaw 30 and yaw
    // 50, the raw heading is 20 + 90 = 110. It may fall outside 0 to 360, which the filter's
    // wrapping handles.
    const float raw = bearingOffsets.empty() ? compass : (yaw - turnYaw) + bearingOffsets.back();
    return filter_.update(raw);
}

// Starts an attempt without the route, map mode and waiting-time checks that frameLocked applies.
void BearingCalculator::startCalibration() {
    const float yawDegrees = yawDegreesNow();
    const int64_t now = environment_ ? environment_->nowSeconds() : 0;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    startCalibrationLocked(yawDegrees, now);
}

// Resets what belongs to one attempt but keeps the offsets, so getBearing goes on using the newest
// one while the new walk is collected.
void BearingCalculator::startCalibrationLocked(float yawDegrees, int64_t now) {
    stopCalibrationLocked();
    sampleTimer = 0.0f;
    yawSamples.clear();
    steps.clear();
    stepCount = 0;
    calibrating = true;
    calibrationDuration = 0.0f;
    yaw = yawDegrees;
    lastStepYaw = yawDegrees;
    calibrationStartTime = now;
    ++attemptCount;
}

void BearingCalculator::stopCalibration() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stopCalibrationLocked();
}

// Leaves calibrationStartTime alone, so the wait before an automatic restart counts from the start
// of the attempt and not from its end.
void BearingCalculator::stopCalibrationLocked() {
    calibrating = false;
    steps.clear();
    yawSamples.clear();
    failCount = 0;
}

// A running attempt continues; the next changed position becomes its first step.
void BearingCalculator::clearSteps() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    steps.clear();
    yawSamples.clear();
}

// With no offsets left, getBearingLocked falls back to the compass. A running attempt keeps its
// steps and samples.
void BearingCalculator::resetCalibration() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bearingOffsets.clear();
    calibrationDuration = 0.0f;
}

void BearingCalculator::addCalibrationCount(float bearing) {
    const int64_t now = environment_ ? environment_->nowSeconds() : 0;
    Outbox out;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        addCalibrationCountLocked(bearing, now, out);
    }
    deliver(out);
}

void BearingCalculator::addCalibrationCountLocked(float bearing, int64_t now, Outbox& out) {
    bearingOffsets.push_back(bearing);
    // The count is captured by value because the message runs later, without the lock.
    out.emplace_back([count = static_cast<int>(bearingOffsets.size())] {
        MontionManager::getInstance()->didCalibrateBearing(count);
    });
    ++calibrationCount;
    calibrationStartTime = now;

    // Averages directions as unit vectors, so samples on both sides of north do not cancel
    // wrongly: 350 and 10 give 0, where a plain mean would give 180. The result lies between -180
    // and 180; with no samples both sums are 0 and so is turnYaw.
    double sinSum = 0.0;
    double cosSum = 0.0;
    for (float sample : yawSamples) {
        sinSum += std::sin(sample / kRadToDeg);
        cosSum += std::cos(sample / kRadToDeg);
    }
    turnYaw = static_cast<float>(std::atan2(sinSum, cosSum)) * kRadToDeg;
    averageYaws.push_back(turnYaw);
    // Drops the oldest entries first, so the newest offset, the one the heading uses, is kept.
    while (bearingOffsets.size() > kMaxOffsets) {
        bearingOffsets.erase(bearingOffsets.begin());
        if (!averageYaws.empty()) {
            averageYaws.erase(averageYaws.begin());
        }
    }
}

int BearingCalculator::getBearingRecordCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return static_cast<int>(bearingOffsets.size());
}

float BearingCalculator::getBearingOffset(int n) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bearingOffsets.empty()) {
        return 0.0f;
    }
    if (n == -1) {
        return bearingOffsets.back();
    }
    if (n < 0 || static_cast<size_t>(n) >= bearingOffsets.size()) {
        Platform::Log::debug("main", "getBearingOffset: index %d outside the %zu offsets", n, bearingOffsets.size());
        return 0.0f;
    }
    return bearingOffsets[static_cast<size_t>(n)];
}

// Gives kNoYaw until the first offset has been recorded.
float BearingCalculator::getTuringYaw() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return turnYaw;
}

// Recorded steps were converted with the height of their time, and toVenuePoint converts them back
// with the current one, so change it between attempts.
void BearingCalculator::setContentHeight(float height) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    contentHeight = height;
}

bool BearingCalculator::isCalibrating() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calibrating;
}
bool BearingCalculator::isTurnDetected() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return turnDetected;
}
// Returns a copy made under the lock, so the caller can walk through it while frames go on
// changing the original; the other list getters do the same.
std::vector<glm::vec2> BearingCalculator::getSteps() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return steps;
}
std::vector<float> BearingCalculator::getYawSamples() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return yawSamples;
}
std::vector<float> BearingCalculator::getBearingOffsets() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bearingOffsets;
}
std::vector<float> BearingCalculator::getAverageYaws() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return averageYaws;
}
// The yaw stored by the last frame or start, not a fresh sensor reading.
float BearingCalculator::getYaw() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return yaw;
}
// Also counts steps dropped when a turn restarted the walk, so it can exceed the size of getSteps.
int BearingCalculator::getStepCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return stepCount;
}
// Not limited by the trimming of offsets: after 12 calibrations without a reset this gives 12 and
// getBearingRecordCount 10.
int BearingCalculator::getCalibrationCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calibrationCount;
}
int BearingCalculator::getAttemptCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return attemptCount;
}
int BearingCalculator::getFailCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return failCount;
}
float BearingCalculator::getCalibrationDuration() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calibrationDuration;
}
int64_t BearingCalculator::getCalibrationStartTime() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calibrationStartTime;
}

} // namespace Velm::Positioning
