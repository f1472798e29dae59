#pragma once
// The gesture recogniser's decisions and the camera rules, as plain functions
// so they are checked without a stage. GestureNode only applies them.
#include "mapview/MapCoord.h"
#include "platform/Geometry.h"

namespace Velm::MapView::GestureRules {

// A finger must travel this far (points) before a one-finger move pans.
inline constexpr float kPanStartDistance = 3.0f;
// Both fingers must travel this far before a two-finger gesture starts.
inline constexpr float kTwoFingerStartDistance = 30.0f;
// A finger vector turning by more than this (degrees) also rotates the map.
inline constexpr float kRotateStartDegrees = 2.0f;
// A second tap this close (points) to the first, within kDoubleTapSeconds, is a double tap.
inline constexpr float kDoubleTapDistance = 100.0f;
inline constexpr float kDoubleTapSeconds = 1.0f;
inline constexpr float kBoundaryMarginFraction = 0.1f;
inline constexpr float kOutlineMapScaleCap = 0.3f;

enum class TwoFingerStart { Wait, Zoom, ZoomAndRotate };

bool startsPan(const Vec2& start, const Vec2& current);
// prev and cur are the finger vectors (finger 1 - finger 2) before and after the move.
TwoFingerStart classifyTwoFingers(const Vec2& start1, const Vec2& current1, const Vec2& start2, const Vec2& current2,
                                  const Vec2& previousVector, const Vec2& currentVector);
bool isDoubleTap(const Vec2& firstTap, const Vec2& secondTap);

// (atan2(a) - atan2(b)) in degrees.
float rotationDegrees(const Vec2& a, const Vec2& b);
// The same turn brought into [-180, 180]: a finger vector crossing the
// negative x axis turns a little, not by a whole circle.
float rotationStepDegrees(const Vec2& previous, const Vec2& current);

// Decay of the inertia per frame: about 0.9 at 60 frames per second.
float inertiaFactor(float frameSeconds);
// At or below min gives min, at or above max gives max.
float clampScale(float scale, float minScale, float maxScale);

// Pulls the camera back so the floor stays on screen: a floor larger than the
// screen may be dragged until its edge is 10 % of the screen inside the border,
// a smaller one is kept centred. `shown` is the camera the corners were drawn
// with (the previous frame), `target` the one being applied.
MapCoord applyBoundary(const MapCoord& target, const MapCoord& shown, const Size& containerSize, const Size& screen);

// The scale at which rect (floor-node points) fills the screen less the padding.
// The largest finite float for a rectangle without a positive, finite size.
float scaleForBounds(const Platform::Rect& rect, const Padding& padding, const Size& screen);
// The centre of the window area left by the padding.
Vec2 paddedCentre(const Padding& padding, const Size& window);

} // namespace Velm::MapView::GestureRules
