/*
 * Converts between Euler angles in degrees and quaternions; the two conversions follow the same
 * axis order, so a change to one needs the matching change in the other.
 */
#include "platform/Rotation.h"

#include <algorithm>
#include <cmath>

namespace Velm::Platform {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;
} // namespace

Quat quatFromEulerDegrees(Vec3 e) {
    const Quat qx = glm::angleAxis(e.x * kDegToRad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(e.y * kDegToRad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(e.z * kDegToRad, Vec3(0, 0, 1));
    return qz * qy * qx;
}

Vec3 eulerDegreesFromQuat(const Quat& qIn) {
    const Quat q = glm::normalize(qIn);
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double roll = std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y));
    // Rounding can push the sine slightly past 1 near a pitch of 90 degrees, where asin would
    // return NaN; the clamp keeps it at 90.
    const double pitch = std::asin(std::clamp(2.0 * (w * y - z * x), -1.0, 1.0));
    const double yaw = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    return Vec3(static_cast<float>(roll) * kRadToDeg, static_cast<float>(pitch) * kRadToDeg,
                static_cast<float>(yaw) * kRadToDeg);
}

Quat quatAboutZ(float degrees) { return glm::angleAxis(degrees * kDegToRad, Vec3(0, 0, 1)); }

} // namespace Velm::Platform
