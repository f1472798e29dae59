#pragma once
// The start of a walk's Douglas-Peucker simplification without simplifying
// the rest of it. Guidance reads only where the walk ahead first bends, and
// simplifying a long walk to the next transit in full on every fix cost more
// than the rest of the step together.
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

namespace Velm::Engine {

// The first min(count, size) points of
// Routing::DouglasPeucker::douglasPeucker(points, epsilon), bit for bit.
std::vector<glm::vec2> leadingSimplifiedPoints(const std::vector<glm::vec2>& points, float epsilon, std::size_t count);

} // namespace Velm::Engine
