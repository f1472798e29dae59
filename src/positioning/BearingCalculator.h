#pragma once
// Learns the device heading in map terms from the user's own walk: straight,
// steady stretches of the route are turned into bearing offsets, and the heading
// is the newest offset plus the yaw turned since, smoothed by a Kalman filter.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "positioning/BearingEnvironment.h"

namespace Velm::Positioning {

// One-dimensional Kalman filter over a heading in degrees: it turns the
// shorter way round and answers in [0, 360).
class BearingKalmanFilter {
public:
    float update(float measurement);
    float value() const { return value_; }
    float covariance() const { return covariance_; }
    float gain() const { return gain_; }

private:
    float value_ = 0.0f;
    float covariance_ = 0.1f;
    float gain_ = 0.5f;
};

class BearingCalculator {
public:
    static constexpr float kNoYaw = 999.0f;
    static constexpr float kFrameInterval = 1.0f / 60.0f;

    // The process-wide calculator; the first call creates it and puts its frame
    // step on the engine's timer under the key "update".
    static BearingCalculator* getInstance();
    // What the process calculator reads, made when it is created. The engine
    // installs its own; without one the calculator reads nothing.
    using EnvironmentFactory = std::function<std::shared_ptr<BearingEnvironment>()>;
    static void setProcessEnvironmentFactory(EnvironmentFactory factory);

    // A calculator reading the given environment; it runs only when stepped by hand.
    explicit BearingCalculator(std::shared_ptr<BearingEnvironment> environment);
    virtual ~BearingCalculator();
    BearingCalculator(const BearingCalculator&) = delete;
    BearingCalculator& operator=(const BearingCalculator&) = delete;

    // One frame of the calibration.
    void update(float dt);

    float getBearing();
    void startCalibration();
    void stopCalibration();
    void clearSteps();
    void resetCalibration();
    void addCalibrationCount(float bearing);
    int getBearingRecordCount() const;
    // 0 with no offsets, the newest for -1; an index outside the list is logged and gives 0.
    float getBearingOffset(int n) const;
    float getTuringYaw() const;
    void setContentHeight(float height);

    // Every yaw sample as "%f", joined by ",".
    static std::string formatYawSamples(const std::vector<float>& samples);
    // Mean turn between consecutive samples (the sum over pairs divided by the sample count).
    static float yawSpread(const std::vector<float>& samples);
    // Analytics code of the route feature that ends an attempt.
    static int stopTypeCode(int pathType);

    bool isCalibrating() const;
    bool isTurnDetected() const;
    std::vector<glm::vec2> getSteps() const;
    std::vector<float> getYawSamples() const;
    std::vector<float> getBearingOffsets() const;
    std::vector<float> getAverageYaws() const;
    float getYaw() const;
    int getStepCount() const;
    int getCalibrationCount() const;
    int getAttemptCount() const;
    int getFailCount() const;
    float getCalibrationDuration() const;
    int64_t getCalibrationStartTime() const;

    // Thresholds of an attempt; the defaults suit walking speed.
    float minCalibrationDuration = 10.0f;
    int minYawSampleCount = 3;
    int minStepCount = 3;
    float straightAheadDistance = 8.0f;

private:
    struct FrameInputs;
    using Outbox = std::vector<std::function<void()>>;

    FrameInputs readInputs();
    void frameLocked(float dt, const FrameInputs& in, Outbox& out);
    void handleStepLocked(const glm::vec2& p, const FrameInputs& in, Outbox& out);
    void failAttemptLocked(int isLine, const glm::vec2& first, const glm::vec2& middle, const glm::vec2& last,
                           const FrameInputs& in, Outbox& out);
    void startCalibrationLocked(float yawDegrees, int64_t now);
    void stopCalibrationLocked();
    void addCalibrationCountLocked(float bearing, int64_t now, Outbox& out);
    float getBearingLocked(float compass);
    glm::vec2 toVenuePoint(const glm::vec2& mapCoordinate) const;
    static void deliver(Outbox& out);

    std::shared_ptr<BearingEnvironment> environment_;
    mutable std::recursive_mutex mutex_;

    float contentHeight = 0.0f;
    float yaw = kNoYaw;
    bool turnDetected = false;
    std::vector<glm::vec2> steps;
    std::vector<float> yawSamples;
    std::vector<float> bearingOffsets;
    int stepCount = 0;
    float lastStepYaw = kNoYaw;
    float turnYaw = kNoYaw;
    std::vector<float> averageYaws;
    glm::vec2 lastPosition{0.0f, 0.0f};
    bool calibrating = false;
    int calibrationCount = 0;
    int64_t calibrationStartTime = 0;
    float sampleTimer = 0.0f;
    int attemptCount = 0;
    int failCount = 0;
    float calibrationDuration = 0.0f;
    BearingKalmanFilter filter_;
};

} // namespace Velm::Positioning
