#pragma once
#include <glm/vec2.hpp>

namespace Velm::Routing {

// Heading from a to b in radians, from +x towards +y, in (-pi/2, 3pi/2);
// not a number when a equals b.
float GetAngle(const glm::vec2& a, const glm::vec2& b);

} // namespace Velm::Routing
