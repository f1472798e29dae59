#pragma once
// The map camera as one value, and the pure math around it. A floor-node point
// p is drawn at pivotScreen + scale * R(rotation) * (pivotLocation + p - containerSize),
// with R turning clockwise (as nodes turn) in world space (points, y up).
#include "platform/Geometry.h"

namespace Velm::MapView {

using Platform::Size;
using Platform::Vec2;

struct MapCoord {
    Vec2 pivotScreen{0.0f, 0.0f};
    Vec2 pivotLocation{0.0f, 0.0f};
    float rotation = 0.0f;
    float scale = 1.0f;
    float tilt = 0.0f;
    // Carried along with the rest; nothing reads them.
    float reserved1 = 0.0f;
    float reserved2 = 0.0f;

    // The default camera: pivot at the window centre, no rotation, scale 1.
    static MapCoord defaultCoord();
    static MapCoord defaultCoord(const Size& window);

    MapCoord operator+(const MapCoord& o) const;
    MapCoord operator-(const MapCoord& o) const;
    MapCoord operator*(float k) const;
    MapCoord& operator+=(const MapCoord& o);
    MapCoord& operator-=(const MapCoord& o);
    MapCoord& operator*=(float k);
    bool operator==(const MapCoord& o) const;
    bool operator!=(const MapCoord& o) const { return !(*this == o); }

    // Moves the pivot to screen point q without moving the map.
    void updatePivotToLocation(const Vec2& q);
    // Puts floor-node point p at screen point q with this rotation and scale.
    void setCoordToScreenPosition(const Vec2& p, const Vec2& q, const Size& containerSize);

    // All nine fields are finite numbers.
    bool isFinite() const;
};

// Padding of a screen area, in points.
struct Padding {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

namespace CameraMath {

// Counter-clockwise turn by degrees (the inverse of a node's clockwise turn).
Vec2 rotateCounterClockwise(const Vec2& v, float degrees);
// Clockwise turn by degrees, as a node with that rotation turns its content.
Vec2 rotateClockwise(const Vec2& v, float degrees);

// Where floor-node point p is drawn on screen under the camera.
Vec2 floorToScreen(const MapCoord& c, const Vec2& p, const Size& containerSize);
// The floor-node point drawn at screen point q (the inverse of floorToScreen).
Vec2 screenToFloor(const MapCoord& c, const Vec2& q, const Size& containerSize);
// Where the centre of the floor is drawn.
Vec2 mapCentreOnScreen(const MapCoord& c, const Size& containerSize);

} // namespace CameraMath

} // namespace Velm::MapView
