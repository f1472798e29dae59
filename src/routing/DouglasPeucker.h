#pragma once
#include <vector>

#include <glm/vec2.hpp>

namespace Velm::Routing {

// Ramer-Douglas-Peucker polyline simplification.
class DouglasPeucker {
public:
    // Keeps the end points and every point further than epsilon from the chord
    // of its stretch. A negative epsilon keeps every point.
    static std::vector<glm::vec2> douglasPeucker(const std::vector<glm::vec2>& points, float epsilon);
    // Distance of p from the line through lineStart and lineEnd; not a number
    // when p coincides with lineStart or the line has no length.
    static float perpendicularDistance(const glm::vec2& p, const glm::vec2& lineStart, const glm::vec2& lineEnd);
};

} // namespace Velm::Routing
