/*
 * Reads the device attitude through a guarded host call and turns the four floats into the
 * engine's quaternion.
 */
#include "positioning/GyroData.h"

#include <exception>

#include "host/GuardedHostCall.h"
#include "host/HostServices.h"
#include "platform/Log.h"

namespace Velm::Positioning {

glm::quat GyroData::getQuaternion() const {
    const std::optional<std::array<float, 4>> wxyz = Host::guardedHostCall(
        "main", [] { return std::string("the device quaternion"); }, "failed", std::optional<std::array<float, 4>>(),
        [] { return Host::hostServices()->getQuaternion(); });
    // The empty optional doubles as the guarded call's fallback, so callers get "no rotation" (w =
    // 1) and need no error check.
    if (!wxyz) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    const auto& a = *wxyz;
    // The host sends w first; the engine's quaternion keeps w last.
    glm::quat q(a[0], a[1], a[2], a[3]);
    Platform::Log::debug("main", "Quaternion(%f %f %f %f)", q.x, q.y, q.z, q.w);
    return q;
}

} // namespace Velm::Positioning
