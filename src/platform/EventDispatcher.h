#pragma once
// Touch and accelerometer events. Touch listeners receive all touches of a
// phase at once. Order: fixed priorities below 0 (lowest first), then listeners
// bound to nodes (front-most node first: higher global order, then later in
// drawing order), then fixed priorities above 0. A listener that calls
// Event::stopPropagation ends the dispatch of that event.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Touch.h"

namespace Velm::Platform {

class Node;

class Event {
public:
    enum class Type { Touch, Acceleration };
    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    std::uint64_t order_ = 0;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

class EventListenerTouchAllAtOnce : public EventListener {
public:
    using Handler = std::function<void(const TouchList&, Event*)>;
    static std::shared_ptr<EventListenerTouchAllAtOnce> create() {
        return std::make_shared<EventListenerTouchAllAtOnce>();
    }
    Handler onTouchesBegan;
    Handler onTouchesMoved;
    Handler onTouchesEnded;
    Handler onTouchesCancelled;
};

class EventListenerAcceleration : public EventListener {
public:
    using Handler = std::function<void(const Acceleration&, Event*)>;
    static std::shared_ptr<EventListenerAcceleration> create(Handler handler) {
        auto l = std::make_shared<EventListenerAcceleration>();
        l->onAcceleration = std::move(handler);
        return l;
    }
    Handler onAcceleration;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger as a host reports it: id and view coordinates in points.
struct TouchPoint {
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class EventDispatcher {
public:
    // The listener follows the node: paused while the node is off stage, removed with it.
    void addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener, Node* node);
    // Priority 0 is reserved for node listeners and is refused.
    void addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener, int priority);
    void removeEventListener(const std::shared_ptr<EventListener>& listener);
    void removeListenersForNode(Node* node);
    void removeAllEventListeners();
    void pauseListenersForNode(Node* node);
    void resumeListenersForNode(Node* node);
    std::size_t getListenerCount() const { return listeners_.size(); }

    // Injection by hosts and tests. Unknown ids in moved/ended/cancelled are ignored.
    void dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void dispatchAcceleration(const Acceleration& acceleration);
    // Touches currently down.
    TouchList getActiveTouches() const;
    // Forgets the touches down (a scene change cancels them without telling anyone).
    void clearActiveTouches() { active_.clear(); }

private:
    std::vector<std::shared_ptr<EventListener>> orderedListeners() const;

    std::vector<std::shared_ptr<EventListener>> listeners_;
    TouchList active_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace Velm::Platform
