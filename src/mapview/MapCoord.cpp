/*
 * Turns between floor-node points and screen points under a camera value, and moves that camera's
 * pivot without shifting the map. The two pivot methods and the floor and screen conversions share
 * one transform, so a sign or order changed in one must be changed in all of them. The arithmetic
 * operators work field by field, so a + (b - a) * t blends two cameras.
 */
#include "mapview/MapCoord.h"

#include <cmath>

#include "platform/Stage.h"

namespace Velm::MapView {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

MapCoord MapCoord::defaultCoord() { return defaultCoord(Platform::Stage::getInstance().getWinSize()); }

MapCoord MapCoord::defaultCoord(const Size& window) {
    MapCoord c;
    c.pivotScreen = Vec2(window.width * 0.5f, window.height * 0.5f);
    return c;
}

MapCoord MapCoord::operator+(const MapCoord& o) const {
    MapCoord r = *this;
    r += o;
    return r;
}

MapCoord MapCoord::operator-(const MapCoord& o) const {
    MapCoord r = *this;
    r -= o;
    return r;
}

MapCoord MapCoord::operator*(float k) const {
    MapCoord r = *this;
    r *= k;
    return r;
}

// Adds plain numbers: rotation is not wrapped to a turn and scale is added, not multiplied. A
// blend from 350 to 10 degrees therefore passes through 180.
MapCoord& MapCoord::operator+=(const MapCoord& o) {
    pivotScreen += o.pivotScreen;
    pivotLocation += o.pivotLocation;
    rotation += o.rotation;
    scale += o.scale;
    tilt += o.tilt;
    reserved1 += o.reserved1;
    reserved2 += o.reserved2;
    return *this;
}

MapCoord& MapCoord::operator-=(const MapCoord& o) {
    pivotScreen -= o.pivotScreen;
    pivotLocation -= o.pivotLocation;
    rotation -= o.rotation;
    scale -= o.scale;
    tilt -= o.tilt;
    reserved1 -= o.reserved1;
    reserved2 -= o.reserved2;
    return *this;
}

MapCoord& MapCoord::operator*=(float k) {
    pivotScreen *= k;
    pivotLocation *= k;
    rotation *= k;
    scale *= k;
    tilt *= k;
    reserved1 *= k;
    reserved2 *= k;
    return *this;
}

// Exact float comparison without tolerance; a NaN in any field makes a coord unequal even to
// itself.
bool MapCoord::operator==(const MapCoord& o) const {
    return pivotScreen == o.pivotScreen && pivotLocation == o.pivotLocation && rotation == o.rotation &&
           scale == o.scale && tilt == o.tilt && reserved1 == o.reserved1 && reserved2 == o.reserved2;
}

// The screen offset is turned back and unscaled into floor units, then added to pivotLocation. It
// needs the old pivotScreen, so that field is overwritten last. With rotation 0 and scale 2,
// moving the pivot from x = 100 to 60 adds 20. Scale must not be zero.
void MapCoord::updatePivotToLocation(const Vec2& q) {
    const Vec2 d = CameraMath::rotateCounterClockwise(pivotScreen - q, rotation) / scale;
    pivotLocation += d;
    pivotScreen = q;
}

// The result is pivotScreen = q and pivotLocation = containerSize - p, whatever the rotation and
// scale: a 1000 by 800 floor with p (300, 200) gives (700, 600). Changing rotation or scale
// afterwards therefore keeps p at q.
void MapCoord::setCoordToScreenPosition(const Vec2& p, const Vec2& q, const Size& containerSize) {
    const Vec2 c(containerSize.width, containerSize.height);
    pivotLocation = Vec2(0.0f, 0.0f);
    pivotScreen = q - scale * CameraMath::rotateClockwise(p - c, rotation);
    updatePivotToLocation(q);
}

bool MapCoord::isFinite() const {
    const float all[] = {pivotScreen.x, pivotScreen.y, pivotLocation.x, pivotLocation.y, rotation,
                         scale,         tilt,          reserved1,       reserved2};
    for (float v : all) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

namespace CameraMath {

Vec2 rotateCounterClockwise(const Vec2& v, float degrees) {
    const float a = degrees * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

Vec2 rotateClockwise(const Vec2& v, float degrees) { return rotateCounterClockwise(v, -degrees); }

Vec2 floorToScreen(const MapCoord& c, const Vec2& p, const Size& containerSize) {
    const Vec2 size(containerSize.width, containerSize.height);
    return c.pivotScreen + c.scale * rotateClockwise(c.pivotLocation + p - size, c.rotation);
}

// Undoes floorToScreen in reverse order: pivot, turn, scale, then offset. A zero scale gives no
// finite point.
Vec2 screenToFloor(const MapCoord& c, const Vec2& q, const Size& containerSize) {
    const Vec2 size(containerSize.width, containerSize.height);
    return rotateCounterClockwise(q - c.pivotScreen, c.rotation) / c.scale - c.pivotLocation + size;
}

Vec2 mapCentreOnScreen(const MapCoord& c, const Size& containerSize) {
    return floorToScreen(c, Vec2(containerSize.width * 0.5f, containerSize.height * 0.5f), containerSize);
}

} // namespace CameraMath
} // namespace Velm::MapView
