/*
 * Turns finger positions into gesture decisions and works out corrected map cameras and scales.
 * The functions keep nothing between calls, so the caller passes in start points, previous finger
 * vectors and the last drawn camera. Two-finger classification goes through the wrapped turn,
 * which builds on the raw angle difference. Boundary and fitting work in screen points and return
 * new values without changing their inputs.
 */
#include "mapview/GestureRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Log.h"

namespace Velm::MapView::GestureRules {

namespace {
constexpr const char* kTag = "KestraMapController";
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
} // namespace

bool startsPan(const Vec2& start, const Vec2& current) { return glm::distance(start, current) >= kPanStartDistance; }

TwoFingerStart classifyTwoFingers(const Vec2& start1, const Vec2& current1, const Vec2& start2, const Vec2& current2,
                                  const Vec2& previousVector, const Vec2& currentVector) {
    // One resting finger keeps the answer at Wait, however far the other has gone.
    if (glm::distance(start1, current1) < kTwoFingerStartDistance ||
        glm::distance(start2, current2) < kTwoFingerStartDistance) {
        return TwoFingerStart::Wait;
    }
    const float a = rotationStepDegrees(previousVector, currentVector);
    // The sign is dropped so both directions count; a turn of exactly 2 degrees is still Zoom.
    return std::fabs(a) <= kRotateStartDegrees ? TwoFingerStart::Zoom : TwoFingerStart::ZoomAndRotate;
}

bool isDoubleTap(const Vec2& firstTap, const Vec2& secondTap) {
    // Checks distance only; the time limit is not looked at here.
    return glm::distance(firstTap, secondTap) < kDoubleTapDistance;
}

float rotationDegrees(const Vec2& a, const Vec2& b) {
    return (std::atan2(a.y, a.x) - std::atan2(b.y, b.x)) * kRadToDeg;
}

float rotationStepDegrees(const Vec2& previous, const Vec2& current) {
    float a = rotationDegrees(previous, current);
    // Each atan2 lies within 180 degrees of zero, so the difference stays within 360 and one
    // correction is enough. From 179 to -179 degrees gives 358, which becomes -2.
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// fabs keeps a long frame from reversing the motion: 0.25 s gives 0.5, not -0.5.
float inertiaFactor(float frameSeconds) { return std::fabs(1.0f - 6.0f * frameSeconds); }

float clampScale(float scale, float minScale, float maxScale) {
    if (scale <= minScale) return minScale;
    if (scale >= maxScale) return maxScale;
    return scale;
}

MapCoord applyBoundary(const MapCoord& target, const MapCoord& shown, const Size& containerSize, const Size& screen) {
    // The floor sits centred on the container's origin: its corners are (+-W/2, +-H/2) there.
    const float w = containerSize.width;
    const float h = containerSize.height;
    const Vec2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    // All four corners are needed because on a rotated map any of them can be the outermost.
    for (const Vec2& corner : corners) {
        const Vec2 p = CameraMath::floorToScreen(shown, corner, containerSize);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const float mx = kBoundaryMarginFraction * screen.width;
    const float my = kBoundaryMarginFraction * screen.height;
    // With a 400 point screen the margin is 40 a side, so a floor drawn 300 wide counts as 380 and
    // is narrow.
    const bool narrow = (maxX + mx) - (minX - mx) < screen.width;
    const bool low = (maxY + my) - (minY - my) < screen.height;

    MapCoord c = target;
    // Centring measures the target camera, while the edge corrections below use the box drawn with
    // the shown one.
    const Vec2 centre = CameraMath::mapCentreOnScreen(c, containerSize);
    if (narrow) {
        c.pivotScreen.x += screen.width * 0.5f - centre.x;
    } else if (minX - mx > 0.0f) {
        // On that screen a left edge at 100 moves back by 60, to 40.
        c.pivotScreen.x -= (minX - mx);
    } else if (maxX + mx < screen.width) {
        c.pivotScreen.x += screen.width - (maxX + mx);
    }
    if (low) {
        c.pivotScreen.y += screen.height * 0.5f - centre.y;
    } else if (minY - my > 0.0f) {
        c.pivotScreen.y -= (minY - my);
    } else if (maxY + my < screen.height) {
        c.pivotScreen.y += screen.height - (maxY + my);
    }
    return c;
}

float scaleForBounds(const Platform::Rect& rect, const Padding& padding, const Size& screen) {
    const float rw = rect.size.width;
    const float rh = rect.size.height;
    // Rejects zero, negative, infinite and NaN sizes before they reach the divisions.
    if (!(std::isfinite(rw) && std::isfinite(rh) && rw > 0.0f && rh > 0.0f)) {
        Platform::Log::debug(kTag, "needOverview bounds %.2f x %.2f have no area, no scale", rw, rh);
        return std::numeric_limits<float>::max();
    }
    // The smaller ratio lets both sides fit: 200 x 200 on a 400 x 800 screen gives 2, not 4.
    float s = std::min(screen.width / rw, screen.height / rh);
    Platform::Log::debug(kTag, "needOverview scale %.4f for bounds %.2f x %.2f", s, rw, rh);
    const float px = (padding.left + padding.right) / screen.width;
    const float py = (padding.top + padding.bottom) / screen.height;
    // Only the larger padding share shrinks the scale. With px 0.1 and py 0.25, a scale of 2
    // becomes 1.5.
    if (py < px) {
        s *= (1.0f - px);
    } else if (py != 0.0f) {
        s *= (1.0f - py);
    }
    Platform::Log::debug(kTag, "needOverview padded scale %.4f (px %.4f, py %.4f)", s, px, py);
    return s;
}

Vec2 paddedCentre(const Padding& padding, const Size& window) {
    // Unequal padding shifts the centre: width 400, left 100 and right 20 give x = 240.
    return Vec2(padding.left + (window.width - padding.right - padding.left) * 0.5f,
                padding.bottom + (window.height - padding.top - padding.bottom) * 0.5f);
}

} // namespace Velm::MapView::GestureRules
