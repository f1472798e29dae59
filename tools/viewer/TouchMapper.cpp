#include "TouchMapper.h"

#include <cmath>

#include "platform/Stage.h"

namespace Velm::Viewer {

using Platform::TouchPhase;
using Platform::TouchPoint;
using Platform::Vec2;

TouchMapper::TouchMapper(Sink sink) : sink_(std::move(sink)) {}

void TouchMapper::send(TouchPhase phase, const std::vector<TouchPoint>& points) {
    if (sink_) {
        sink_(phase, points);
    } else {
        Platform::Stage::getInstance().getEventDispatcher().dispatchTouches(phase, points);
    }
}

std::vector<TouchPoint> TouchMapper::mirrored(Vec2 at) const {
    const Vec2 centre(viewSize_.width / 2.0f, viewSize_.height / 2.0f);
    const Vec2 other = centre * 2.0f - at;
    return {{kMirrorIds[0], at.x, at.y}, {kMirrorIds[1], other.x, other.y}};
}

void TouchMapper::pointerDown(Button button, Vec2 at, bool twoFinger) {
    // A second button while one is held changes nothing: a finger is already down.
    if (mode_ != Mode::None || button == Button::Middle) return;
    button_ = button;
    last_ = at;
    if (button == Button::Right || twoFinger) {
        mode_ = Mode::TwoFingers;
        send(TouchPhase::Began, mirrored(at));
    } else {
        mode_ = Mode::OneFinger;
        send(TouchPhase::Began, {{kFingerId, at.x, at.y}});
    }
}

void TouchMapper::pointerMove(Vec2 at) {
    if (mode_ == Mode::None) return;
    last_ = at;
    if (mode_ == Mode::TwoFingers) {
        send(TouchPhase::Moved, mirrored(at));
    } else {
        send(TouchPhase::Moved, {{kFingerId, at.x, at.y}});
    }
}

void TouchMapper::pointerUp(Button button, Vec2 at) {
    if (mode_ == Mode::None || button != button_) return;
    last_ = at;
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::TwoFingers) {
        send(TouchPhase::Ended, mirrored(at));
    } else {
        send(TouchPhase::Ended, {{kFingerId, at.x, at.y}});
    }
}

void TouchMapper::cancel() {
    if (mode_ == Mode::None) return;
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::TwoFingers) {
        send(TouchPhase::Cancelled, mirrored(last_));
    } else {
        send(TouchPhase::Cancelled, {{kFingerId, last_.x, last_.y}});
    }
}

void TouchMapper::wheel(Vec2 at, float notches) {
    // While a finger is down the wheel would make a third finger; the map knows only two.
    if (mode_ != Mode::None || !(std::isfinite(notches)) || notches == 0.0f) return;
    const float factor = std::pow(kWheelStep, notches);
    const float span = kWheelHalfSpan;
    const float arm = kWheelArmDistance;
    auto pair = [&](float halfSpan, float dy) {
        return std::vector<TouchPoint>{{kWheelIds[0], at.x - halfSpan, at.y + dy},
                                       {kWheelIds[1], at.x + halfSpan, at.y + dy}};
    };
    // Down below the pointer, slid up to it together (no spread, no twist: the
    // pinch starts with the pointer as its centre), then spread or closed.
    send(TouchPhase::Began, pair(span, arm));
    send(TouchPhase::Moved, pair(span, 0.0f));
    send(TouchPhase::Moved, pair(span * factor, 0.0f));
    for (int i = 0; i < kWheelHoldMoves; ++i) send(TouchPhase::Moved, pair(span * factor, 0.0f));
    send(TouchPhase::Ended, pair(span * factor, 0.0f));
}

} // namespace Velm::Viewer
