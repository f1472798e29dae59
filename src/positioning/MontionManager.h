#pragma once
// Device yaw and pitch from the host's motion sensor, read on demand (radians),
// and the relay of a successful bearing calibration to the engine.
#include <functional>
#include <mutex>

namespace Velm::Positioning {

class MontionManager {
public:
    static MontionManager* getInstance();

    // Element 0 of the host orientation; 0 when the host has no sensor.
    float getYawAngle();
    // Element 1 of the host orientation; 0 when the host has no sensor.
    float getPitchAngle();
    // The host runs its sensors on its own; kept for the calibration's start-up call.
    void startUpdateDeviceMotion();
    // Marks calibration finished in the engine once at least one bearing is known.
    void didCalibrateBearing(int count);
    // Where didCalibrateBearing reports; the engine, which sits above this layer,
    // installs CoreEngine::setCalibrationFinished here.
    void setCalibrationFinishedHandler(std::function<void(bool)> handler);

private:
    MontionManager() = default;
    float orientationElement(int index);

    std::mutex handlerMutex;
    std::function<void(bool)> calibrationFinished;
};

} // namespace Velm::Positioning
