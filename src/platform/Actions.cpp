/*
 * Implements the concrete actions and the containers that combine them. ActionInterval::step turns
 * frame time into progress and hands it to update(t), where the simple actions interpolate from
 * values captured in startWithTarget. Sequence, Spawn and EaseSineOut drive their children through
 * update() rather than step(), so the parent decides when a child is finished; RepeatForever steps
 * its inner action instead. A callback may stop the whole tree in mid-frame, which clears target_,
 * so the containers check it again after running a child.
 */
#include "platform/Actions.h"

#include <algorithm>
#include <cmath>

#include "platform/Node.h"

namespace Velm::Platform {

void ActionInterval::step(float dt) {
    if (!started_) {
        return;
    }
    // A negative dt counts as zero. With duration 2, a first step of 0.5 gives progress 0.25; a
    // zero duration goes straight to 1.
    elapsed_ += std::max(0.0f, dt);
    update(duration_ > 0.0f ? std::min(1.0f, elapsed_ / duration_) : 1.0f);
}

std::shared_ptr<MoveTo> MoveTo::create(float duration, Vec2 position) {
    return std::make_shared<MoveTo>(duration, position);
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Captured at the start, not at creation, so the move begins wherever the node is by then.
    // Each update computes from this point and overwrites position changes made in between.
    start_ = target ? target->getPosition() : Vec2(0.0f);
}
void MoveTo::update(float t) {
    if (target_) {
        target_->setPosition(start_ + (end_ - start_) * t);
    }
}

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return std::make_shared<ScaleTo>(duration, scale, scale);
}
std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return std::make_shared<ScaleTo>(duration, sx, sy);
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? Vec2(target->getScaleX(), target->getScaleY()) : Vec2(1.0f);
}
void ScaleTo::update(float t) {
    if (target_) {
        const Vec2 s = start_ + (end_ - start_) * t;
        target_->setScaleX(s.x);
        target_->setScaleY(s.y);
    }
}

std::shared_ptr<FadeTo> FadeTo::create(float duration, int opacity) {
    return std::make_shared<FadeTo>(duration, std::clamp(opacity, 0, 255));
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target ? target->getOpacity() : 255;
}
void FadeTo::update(float t) {
    if (target_) {
        // Computed in float and rounded: from 255 to 0 at t = 0.5 gives 127.5, which becomes 128.
        const float v = static_cast<float>(from_) + static_cast<float>(to_ - from_) * t;
        target_->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
    }
}
std::shared_ptr<FadeIn> FadeIn::create(float duration) { return std::make_shared<FadeIn>(duration); }
std::shared_ptr<FadeOut> FadeOut::create(float duration) { return std::make_shared<FadeOut>(duration); }
std::shared_ptr<DelayTime> DelayTime::create(float duration) { return std::make_shared<DelayTime>(duration); }

std::shared_ptr<Show> Show::create() { return std::make_shared<Show>(); }
void Show::execute() {
    if (target_) {
        target_->setVisible(true);
    }
}
std::shared_ptr<Hide> Hide::create() { return std::make_shared<Hide>(); }
void Hide::execute() {
    if (target_) {
        target_->setVisible(false);
    }
}

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> function) {
    return std::make_shared<CallFunc>(std::move(function));
}
void CallFunc::execute() {
    if (function_) {
        auto keep = shared_from_this(); // the function may remove the node running this action
        function_();
    }
}

namespace {
// Adds the durations for Sequence and takes the longest for Spawn. It skips nulls itself because
// it runs on the list before withoutNulls has filtered it.
float totalDuration(const std::vector<std::shared_ptr<FiniteTimeAction>>& actions, bool sum) {
    float d = 0.0f;
    for (const auto& a : actions) {
        if (a) {
            d = sum ? d + a->getDuration() : std::max(d, a->getDuration());
        }
    }
    return d;
}
std::vector<std::shared_ptr<FiniteTimeAction>> withoutNulls(std::vector<std::shared_ptr<FiniteTimeAction>> v) {
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
    return v;
}
} // namespace

std::shared_ptr<Sequence> Sequence::create(std::vector<std::shared_ptr<FiniteTimeAction>> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}
// The base is initialised first, so the total is read before the list is moved away. Durations 1,
// 0 and 2 give a total of 3 and starts_ of 0, 1 and 1.
Sequence::Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions, true)), actions_(withoutNulls(std::move(actions))) {
    float s = 0.0f;
    for (const auto& a : actions_) {
        starts_.push_back(s);
        s += a->getDuration();
    }
}
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    next_ = 0;
    currentStarted_ = false;
}
void Sequence::stop() {
    // Only the current child can need stopping: earlier ones were stopped when they finished and
    // later ones have not started.
    if (next_ < actions_.size() && currentStarted_) {
        actions_[next_]->stop();
    }
    ActionInterval::stop();
}
// One call may pass through several children, so a long frame skips none of them. With durations
// 1, 0 and 2 and t = 0.5, now is 1.5: the first child ends, the instant one runs, and the third
// gets (1.5 - 1) / 2 = 0.25.
void Sequence::update(float t) {
    const float now = t * duration_;
    while (next_ < actions_.size() && target_) {
        auto& a = actions_[next_];
        const float start = starts_[next_];
        const float d = a->getDuration();
        if (t < 1.0f && now < start) {
            return;
        }
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        // At t = 1 the remaining children are all finished, whatever rounding did to now.
        const bool finished = t >= 1.0f || d <= 0.0f || now >= start + d;
        if (!finished) {
            a->update((now - start) / d);
            return;
        }
        a->update(1.0f);
        if (!target_) {
            return; // the finished action removed the target (and stopped us)
        }
        a->stop();
        ++next_;
        currentStarted_ = false;
    }
}

std::shared_ptr<Spawn> Spawn::create(std::vector<std::shared_ptr<FiniteTimeAction>> actions) {
    return std::make_shared<Spawn>(std::move(actions));
}
Spawn::Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions, false)), actions_(withoutNulls(std::move(actions))) {}
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // stop() and update() index finished_, so it must be sized here before either runs, and reset
    // for each new start.
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) {
        a->startWithTarget(target);
    }
}
void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) {
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}
// Each child runs on its own duration. With children of 1 and 4 and t = 0.5, now is 2: the first
// gets 1 and is stopped, the second gets 0.5.
void Spawn::update(float t) {
    const float now = t * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) {
            continue;
        }
        const float d = actions_[i]->getDuration();
        const float local = (t >= 1.0f || d <= 0.0f) ? 1.0f : std::min(1.0f, now / d);
        actions_[i]->update(local);
        // If the child's update stopped this Spawn, stop() has already stopped the child too, and
        // target_ is null.
        if (local >= 1.0f && target_) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    }
}

std::shared_ptr<RepeatForever> RepeatForever::create(std::shared_ptr<ActionInterval> action) {
    return std::make_shared<RepeatForever>(std::move(action));
}
void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}
void RepeatForever::stop() {
    if (inner_) {
        inner_->stop();
    }
    Action::stop();
}
void RepeatForever::step(float dt) {
    if (!inner_ || !target_) {
        return;
    }
    const float d = inner_->getDuration();
    // Without a length there is no lap to divide by, so the inner action runs once per frame.
    if (d <= 0.0f) {
        inner_->step(dt);
        inner_->startWithTarget(target_);
        return;
    }
    float left = dt;
    // Whole laps within one frame collapse into one: progress restarts with the carry.
    while (target_) {
        const float toEnd = d - inner_->getElapsed();
        if (left < toEnd) {
            inner_->step(left);
            return;
        }
        inner_->step(toEnd);
        // With d = 2, 1.5 elapsed and dt = 5, the lap ends after 0.5 and the remaining 4.5 leave a
        // carry of 0.5. The carry is below d, so the next pass returns from the branch above.
        left = std::fmod(left - toEnd, d);
        if (!target_) {
            return;
        }
        // Start values are captured anew, so an inner MoveTo begins its next lap from where the
        // last one left the node.
        inner_->startWithTarget(target_);
        if (left <= 0.0f) {
            // Applies progress 0 of the new lap when the frame ended exactly on the boundary.
            inner_->step(0.0f);
            return;
        }
    }
}

std::shared_ptr<EaseSineOut> EaseSineOut::create(std::shared_ptr<ActionInterval> action) {
    return std::make_shared<EaseSineOut>(std::move(action));
}
// The duration is read for the base before the pointer is moved into inner_.
EaseSineOut::EaseSineOut(std::shared_ptr<ActionInterval> action)
    : ActionInterval(action ? action->getDuration() : 0.0f), inner_(std::move(action)) {}
void EaseSineOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) {
        inner_->startWithTarget(target);
    }
}
void EaseSineOut::stop() {
    if (inner_) {
        inner_->stop();
    }
    ActionInterval::stop();
}
void EaseSineOut::update(float t) {
    if (inner_ && target_) {
        // Fast at first and slow at the end: t = 0.5 becomes about 0.707. The end is passed on as
        // exactly 1, the value at which a nested Sequence or Spawn finishes its children.
        inner_->update(t >= 1.0f ? 1.0f : std::sin(t * 1.5707963267948966f));
    }
}

} // namespace Velm::Platform
