/*
 * Declares actions that change a node over time. An interval action takes its duration at
 * construction, is bound to a node by startWithTarget and then receives its progress through
 * update. The composite and wrapping types hold other actions through shared pointers and override
 * stop as well as startWithTarget, so that both calls can reach what they hold. Running state
 * lives in the action object itself, so one instance must not serve two running animations at
 * once; build a separate one for each.
 */
#pragma once
// The stock actions: move, scale, fade, show/hide, delay, call, sequence,
// spawn, repeat forever and sine ease-out.
#include <functional>
#include <memory>
#include <vector>

#include "platform/Action.h"
#include "platform/Geometry.h"

namespace Velm::Platform {

class MoveTo : public ActionInterval {
public:
    static std::shared_ptr<MoveTo> create(float duration, Vec2 position);
    MoveTo(float duration, Vec2 position) : ActionInterval(duration), end_(position) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // The constructor sets only the end point; this zero is a default, not a position the caller
    // asked for.
    Vec2 start_{0.0f};
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(float duration, float scale);
    static std::shared_ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), end_(sx, sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 start_{1.0f};
    Vec2 end_;
};

class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(float duration, int opacity);
    FadeTo(float duration, int opacity) : ActionInterval(duration), to_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Subclasses hand over only the target opacity, so the opacity a fade starts from is not part
    // of its construction.
    int from_ = 255;
    int to_ = 255;
};

class FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(float duration);
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(float duration);
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(float duration);
    // Adds no update of its own: its whole effect is its duration, which holds back whatever
    // follows it in a sequence.
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create();

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create();

protected:
    void execute() override;
};

class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> function);
    // The callable is kept here together with its captures; anything it captures by reference must
    // outlive this action.
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}

protected:
    void execute() override;

private:
    std::function<void()> function_;
};

// Runs its actions one after another; time left over by one carries into the next.
class Sequence : public ActionInterval {
public:
    static std::shared_ptr<Sequence> create(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    explicit Sequence(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<std::shared_ptr<FiniteTimeAction>> actions_;
    std::vector<float> starts_;
    size_t next_ = 0; // first action not yet finished
    bool currentStarted_ = false;
};

// Runs its actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    explicit Spawn(std::vector<std::shared_ptr<FiniteTimeAction>> actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<std::shared_ptr<FiniteTimeAction>> actions_;
    std::vector<bool> finished_;
};

class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(std::shared_ptr<ActionInterval> action);
    explicit RepeatForever(std::shared_ptr<ActionInterval> action) : inner_(std::move(action)) {}
    void startWithTarget(Node* target) override;
    void stop() override;
    // Never reports completion, so the repetition has to be ended from outside.
    bool isDone() const override { return false; }
    void step(float dt) override;

private:
    // Held as an ActionInterval, which rules out nesting one RepeatForever directly in another.
    std::shared_ptr<ActionInterval> inner_;
};

// Progress eased by sin(t * pi / 2): fast start, gentle end.
class EaseSineOut : public ActionInterval {
public:
    static std::shared_ptr<EaseSineOut> create(std::shared_ptr<ActionInterval> action);
    explicit EaseSineOut(std::shared_ptr<ActionInterval> action);
    void startWithTarget(Node* target) override;
    void stop() override;
    // By the formula above, t = 0.5 gives sin(pi / 4), about 0.71, so 71% of the change is done at
    // half time; 0 and 1 map to themselves, so both ends stay put.
    void update(float t) override;

private:
    std::shared_ptr<ActionInterval> inner_;
};

} // namespace Velm::Platform
