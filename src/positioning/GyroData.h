#pragma once
// The device attitude as a quaternion, read from the host on every call.
#include <glm/gtc/quaternion.hpp>

namespace Velm::Positioning {

class GyroData {
public:
    // (x, y, z, w); the identity when the host has no motion sensor.
    glm::quat getQuaternion() const;
};

} // namespace Velm::Positioning
