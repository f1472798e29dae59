#pragma once
// Timed changes of a node. An action is started on a target, stepped by the
// ActionManager each frame with the frame's dt and dropped when done.
// Interval actions map elapsed time to progress t in [0, 1] and apply it in
// update(t); user actions derive from ActionInterval and override update(t).
#include <memory>

namespace Velm::Platform {

class Node;

class Action : public std::enable_shared_from_this<Action> {
public:
    static constexpr int kInvalidTag = -1;
    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called when the action is removed before or after finishing; the target is gone after it.
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const { return true; }
    virtual void step(float dt) = 0;
    // Progress in [0, 1].
    virtual void update(float t) {}

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration < 0.0f ? 0.0f : duration) {}
    float duration_ = 0.0f;
};

class ActionInterval : public FiniteTimeAction {
public:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        elapsed_ = 0.0f;
        started_ = true;
    }
    bool isDone() const override { return started_ && elapsed_ >= duration_; }
    void step(float dt) override;
    float getElapsed() const { return elapsed_; }

protected:
    float elapsed_ = 0.0f;
    bool started_ = false;
};

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant() : FiniteTimeAction(0.0f) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        done_ = false;
    }
    bool isDone() const override { return done_; }
    void step(float) override { update(1.0f); }
    void update(float t) override {
        if (!done_) {
            done_ = true;
            execute();
        }
    }

protected:
    virtual void execute() = 0;
    bool done_ = false;
};

} // namespace Velm::Platform
