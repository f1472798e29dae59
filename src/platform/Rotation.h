#pragma once
// Euler angles for 3D rotations, in degrees. Convention: (x, y, z) stand for
// q = Rz(z) * Ry(y) * Rx(x) — roll about x first, then pitch about y, then yaw
// about z, all about the fixed world axes, right-handed (counter-clockwise when
// looking down the axis). Rotating a node or camera about the world z axis
// (a quaternion multiplied on the left) therefore adds to the z angle alone.
// A node's 2D rotation is clockwise, so setRotation(a) has the Euler z angle -a.
#include "platform/Geometry.h"

namespace Velm::Platform {

Quat quatFromEulerDegrees(Vec3 eulerDegrees);
// z and x in (-180, 180], y in [-90, 90].
Vec3 eulerDegreesFromQuat(const Quat& q);
// Rotation by `degrees` counter-clockwise about the world z axis.
Quat quatAboutZ(float degrees);

} // namespace Velm::Platform
