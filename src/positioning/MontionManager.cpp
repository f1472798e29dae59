/*
 * Passes host readings up and the calibration result on to an installed handler. Yaw and pitch go
 * through one indexed host read, while the handler is shared state guarded by a mutex.
 */
#include "positioning/MontionManager.h"

#include <exception>
#include <new>

#include "host/GuardedHostCall.h"
#include "host/HostServices.h"
#include "platform/Log.h"

namespace Velm::Positioning {

MontionManager* MontionManager::getInstance() {
    static MontionManager* instance = new (std::nothrow) MontionManager();
    return instance;
}

// The index is not range checked; it must be 0 to 2.
float MontionManager::orientationElement(int index) {
    // Every read is a fresh round trip; nothing is cached between frames.
    const std::optional<std::array<float, 3>> orientation = Host::guardedHostCall(
        "main", [] { return std::string("the device orientation"); }, "failed", std::optional<std::array<float, 3>>(),
        [] { return Host::hostServices()->getOrientation(); });
    return orientation ? (*orientation)[static_cast<size_t>(index)] : 0.0f;
}

// Yaw and pitch each make their own host read, so a pair may come from different samples.
float MontionManager::getYawAngle() { return orientationElement(0); }

float MontionManager::getPitchAngle() { return orientationElement(1); }

void MontionManager::startUpdateDeviceMotion() {}

void MontionManager::didCalibrateBearing(int count) {
    Platform::Log::debug("main", "didCalibrateBearing count = %d", count);
    if (count >= 1) {
        std::function<void(bool)> handler;
        {
            // Copied under the lock but called after it is released, so a handler that installs
            // another one does not deadlock.
            std::lock_guard<std::mutex> lock(handlerMutex);
            handler = calibrationFinished;
        }
        if (handler) handler(true);
    }
}

void MontionManager::setCalibrationFinishedHandler(std::function<void(bool)> handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    calibrationFinished = std::move(handler);
}

} // namespace Velm::Positioning
