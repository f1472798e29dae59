/*
 * Checks how MontionManager and GyroData turn the host's motion sensor into angles and a
 * quaternion. Each test installs a host, or none, and the readers ask it again on every call. A
 * host without a value, a missing host and a throwing host all lead to the same neutral answer:
 * zero angles and the identity rotation. The host and the engine's finished flag are shared by the
 * process, so TearDown removes the host and the last test clears the flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/CoreEngine.h"
#include "host/HostServices.h"
#include "positioning/GyroData.h"
#include "positioning/MontionManager.h"
#include "support/LogCapture.h"

namespace Velm::Positioning {
namespace {

// Both readings start out empty, which stands for a host without a sensor; a test assigns them to
// make the sensor answer.
class MotionHost : public Host::HostServices {
public:
    std::optional<std::array<float, 3>> getOrientation() override { return orientation; }
    std::optional<std::array<float, 4>> getQuaternion() override { return quaternion; }
    std::optional<std::array<float, 3>> orientation;
    std::optional<std::array<float, 4>> quaternion;
};

class MotionSensingTest : public ::testing::Test {
protected:
    void TearDown() override { Host::setHostServices(nullptr); }
    std::shared_ptr<MotionHost> installHost() {
        auto host = std::make_shared<MotionHost>();
        Host::setHostServices(host);
        return host;
    }
};

TEST_F(MotionSensingTest, WithoutASensorAnglesAreZeroAndTheQuaternionIsIdentity) {
    Testing::LogCapture logs;
    auto* motion = MontionManager::getInstance();
    EXPECT_EQ(motion->getYawAngle(), 0.0f);
    EXPECT_EQ(motion->getPitchAngle(), 0.0f);
    const glm::quat q = GyroData().getQuaternion();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Having no sensor is a normal state and must not be logged, unlike a sensor that throws.
    EXPECT_TRUE(logs.messages().empty());

    // A host that is there but has no sensor answers the same way.
    installHost();
    EXPECT_EQ(motion->getYawAngle(), 0.0f);
    EXPECT_EQ(GyroData().getQuaternion().w, 1.0f);
}

TEST_F(MotionSensingTest, YawAndPitchAreTheFirstTwoOrientationElements) {
    auto host = installHost();
    // The third element differs from the first two, so picking the wrong index would show. All
    // values are exact in binary, which allows EXPECT_EQ.
    host->orientation = std::array<float, 3>{0.5f, -0.25f, 1.0f};
    EXPECT_EQ(MontionManager::getInstance()->getYawAngle(), 0.5f);
    EXPECT_EQ(MontionManager::getInstance()->getPitchAngle(), -0.25f);
    // Read afresh each time: nothing is cached.
    host->orientation = std::array<float, 3>{2.0f, 1.5f, 0.0f};
    EXPECT_EQ(MontionManager::getInstance()->getYawAngle(), 2.0f);
    EXPECT_EQ(MontionManager::getInstance()->getPitchAngle(), 1.5f);
}

TEST_F(MotionSensingTest, HostQuaternionIsReorderedWithWLast) {
    struct Case {
        std::array<float, 4> wxyz;
        float x, y, z, w;
        const char* line;
    };
    // The host puts w first and glm::quat is checked by member name: 0.1, 0.2, 0.3, 0.4 becomes x
    // 0.2, y 0.3, z 0.4, w 0.1. The log line prints x, y, z, w with six decimals.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 1.0f, "Quaternion(0.000000 0.000000 0.000000 1.000000)"},
        {{0.1f, 0.2f, 0.3f, 0.4f}, 0.2f, 0.3f, 0.4f, 0.1f, "Quaternion(0.200000 0.300000 0.400000 0.100000)"},
        {{-0.5f, 0.5f, -0.5f, 0.5f}, 0.5f, -0.5f, 0.5f, -0.5f, "Quaternion(0.500000 -0.500000 0.500000 -0.500000)"},
    };
    auto host = installHost();
    for (const auto& c : cases) {
        host->quaternion = c.wxyz;
        // A new capture for each case, so a line logged by an earlier case cannot satisfy the
        // check.
        Testing::LogCapture logs;
        const glm::quat q = GyroData().getQuaternion();
        EXPECT_EQ(q.x, c.x);
        EXPECT_EQ(q.y, c.y);
        EXPECT_EQ(q.z, c.z);
        EXPECT_EQ(q.w, c.w);
        EXPECT_TRUE(logs.contains(c.line)) << c.line;
    }
}

TEST_F(MotionSensingTest, AThrowingSensorReadsAsNoSensorAndEveryStoppedExceptionIsLogged) {
    class ThrowingHost : public Host::HostServices {
    public:
        std::optional<std::array<float, 3>> getOrientation() override { throw std::runtime_error("sensor gone"); }
        // An int is not a std::exception and has no message, so it has to be caught separately and
        // the log can only name the reading that failed.
        std::optional<std::array<float, 4>> getQuaternion() override { throw 7; }
    };
    Host::setHostServices(std::make_shared<ThrowingHost>());
    Testing::LogCapture logs;
    EXPECT_EQ(MontionManager::getInstance()->getYawAngle(), 0.0f);
    EXPECT_EQ(MontionManager::getInstance()->getPitchAngle(), 0.0f);
    const glm::quat q = GyroData().getQuaternion();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    // Yaw and pitch each ask the host for the orientation, so the same failure is logged twice.
    EXPECT_EQ(logs.count("the device orientation failed: sensor gone"), 2u);
    EXPECT_TRUE(logs.contains("the device quaternion failed"));
}

TEST_F(MotionSensingTest, OnlyAKnownBearingMarksCalibrationFinished) {
    auto* engine = Engine::CoreEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    engine->setCalibrationFinished(false);
    {
        // The argument 0 leaves the flag alone and is logged; 1 sets it. The flag is cleared
        // beforehand, since an earlier test may have left it set.
        Testing::LogCapture logs;
        MontionManager::getInstance()->didCalibrateBearing(0);
        EXPECT_FALSE(engine->isCalibrationFinished());
        EXPECT_TRUE(logs.containsFragment("didCalibrateBearing"));
    }
    MontionManager::getInstance()->didCalibrateBearing(1);
    EXPECT_TRUE(engine->isCalibrationFinished());
    engine->setCalibrationFinished(false);
}

} // namespace
} // namespace Velm::Positioning
