#pragma once
#include <glm/vec2.hpp>

namespace Velm::Routing {

// A position in venue map units (pixels of the floor image, y down). z rides
// along from the node data but never enters a distance.
class Point {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Point() = default;
    Point(float x, float y, float z) : x(x), y(y), z(z) {}

    // Planar Euclidean distance; z is ignored.
    float distance(const Point& other) const;

    glm::vec2 toVec2() const { return glm::vec2(x, y); }

    bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

} // namespace Velm::Routing
