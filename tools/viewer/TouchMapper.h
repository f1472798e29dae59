#pragma once
// Turns a desktop pointer into the touches a phone would send, so that the
// map's own gesture handling sees a desktop user exactly as it sees a finger:
//   left drag                  one finger
//   right drag, or Ctrl/Alt + left drag
//                              two fingers mirrored about the view's centre
//                              (the distance pinches, the angle rotates)
//   wheel                      a short two-finger pinch about the pointer
//   double click               two taps (the map tells a double tap itself)
// Points are view coordinates: points, origin top-left, y down.
#include <functional>
#include <vector>

#include "platform/EventDispatcher.h"
#include "platform/Geometry.h"

namespace Velm::Viewer {

class TouchMapper {
public:
    using Sink = std::function<void(Platform::TouchPhase, const std::vector<Platform::TouchPoint>&)>;

    // Finger ids: one finger, the mirrored pair, the wheel's pair.
    static constexpr int kFingerId = 1;
    static constexpr int kMirrorIds[2] = {2, 3};
    static constexpr int kWheelIds[2] = {4, 5};
    // Half the distance between the wheel's fingers, and how far they first
    // slide together (a pinch only counts once each finger has moved 30 points).
    static constexpr float kWheelHalfSpan = 100.0f;
    static constexpr float kWheelArmDistance = 40.0f;
    // Scale per wheel notch.
    static constexpr float kWheelStep = 1.25f;
    // Still moves before the wheel's fingers lift: each halves the pinch's
    // leftover speed, so a notch zooms by about its step, not by a fling.
    static constexpr int kWheelHoldMoves = 10;

    // Without a sink the touches go to the stage's event dispatcher.
    explicit TouchMapper(Sink sink = {});

    // The view's size in points (the mirror centre is its middle).
    void setViewSize(const Platform::Size& points) { viewSize_ = points; }

    enum class Button { Left, Right, Middle };
    // `twoFinger`: a modifier held with the left button.
    void pointerDown(Button button, Platform::Vec2 at, bool twoFinger);
    void pointerMove(Platform::Vec2 at);
    void pointerUp(Button button, Platform::Vec2 at);
    // Wheel notches at a point: positive zooms in. Fractions (trackpads) scale smoothly.
    void wheel(Platform::Vec2 at, float notches);
    // The pointer left the window or the window lost focus: fingers down are cancelled.
    void cancel();

    bool isDragging() const { return mode_ != Mode::None; }

private:
    enum class Mode { None, OneFinger, TwoFingers };
    std::vector<Platform::TouchPoint> mirrored(Platform::Vec2 at) const;
    void send(Platform::TouchPhase phase, const std::vector<Platform::TouchPoint>& points);

    Sink sink_;
    Platform::Size viewSize_{0.0f, 0.0f};
    Mode mode_ = Mode::None;
    Button button_ = Button::Left;
    Platform::Vec2 last_{0.0f, 0.0f};
};

} // namespace Velm::Viewer
