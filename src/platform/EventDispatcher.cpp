/*
 * Keeps the registered listeners and the fingers that are down, and delivers touch and
 * acceleration events to the listeners in priority order. Listeners with negative priority come
 * first, then those tied to a node of the running scene from the topmost drawn downwards, then
 * those with positive priority. Each dispatch works on a freshly ordered copy of the list, so
 * handlers may add or remove listeners meanwhile. The registered, paused and enabled flags are
 * therefore checked again just before each call, and a handler that stops the event ends the
 * delivery.
 */
#include "platform/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Stage.h"

namespace Velm::Platform {

namespace {
// Drawing order of the running scene: children below 0 first, then the node, then the rest.
void visitOrder(Node* node, std::unordered_map<const Node*, std::size_t>& order) {
    // The loop below stops at the first child that is not negative, so it relies on the children
    // being sorted.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        visitOrder(children[i].get(), order);
    }
    // The map's size before insertion is the node's position: children below zero are already in
    // it, so a node with two such leaf children as the root gets 2.
    order.emplace(node, order.size());
    for (; i < children.size(); ++i) {
        visitOrder(children[i].get(), order);
    }
}
} // namespace

void EventDispatcher::addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener,
                                                             Node* node) {
    // The registered flag keeps a listener from being in the list twice, which would call it twice
    // per event.
    if (!listener || !node || listener->registered_) {
        Log::write(LogPriority::Warn, "EventDispatcher", "listener refused: null, no node or already added");
        return;
    }
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // A listener added to a node that is not running stays silent until resumeListenersForNode is
    // called for that node.
    listener->paused_ = !node->isRunning();
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener, int priority) {
    // Priority 0 is refused because it marks the listeners that are ordered by their node.
    if (!listener || priority == 0 || listener->registered_) {
        Log::write(LogPriority::Warn, "EventDispatcher", "listener refused: null, priority 0 or already added");
        return;
    }
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->paused_ = false;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(const std::shared_ptr<EventListener>& listener) {
    // A listener that is not in the list, null included, is left alone. Clearing the flag on
    // removal allows it to be added again and makes a dispatch in progress skip it.
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) {
        (*it)->registered_ = false;
        (*it)->node_ = nullptr;
        listeners_.erase(it);
    }
}

void EventDispatcher::removeListenersForNode(Node* node) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [node](const auto& l) {
                                        if (l->node_ != node) {
                                            return false;
                                        }
                                        // Reset before the entry is dropped, because a dispatch in
                                        // progress may still hold this listener in its own copy.
                                        l->registered_ = false;
                                        l->node_ = nullptr;
                                        return true;
                                    }),
                     listeners_.end());
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
    listeners_.clear();
}

void EventDispatcher::pauseListenersForNode(Node* node) {
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            // Pausing is separate from enabling: the enabled flag is not touched, so a listener
            // disabled by hand stays disabled after a resume.
            l->paused_ = true;
        }
    }
}

void EventDispatcher::resumeListenersForNode(Node* node) {
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            l->paused_ = false;
        }
    }
}

std::vector<std::shared_ptr<EventListener>> EventDispatcher::orderedListeners() const {
    std::vector<std::shared_ptr<EventListener>> below, graph, above;
    for (const auto& l : listeners_) {
        if (!l->enabled_ || l->paused_) {
            continue;
        }
        (l->node_ ? graph : (l->fixedPriority_ < 0 ? below : above)).push_back(l);
    }
    auto byPriority = [](const auto& a, const auto& b) {
        // Lower values go first and equal ones follow the order of registration. Priorities 2, -1,
        // -5 and 1 end up as -5, -1, the scene's listeners, 1, 2.
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_ : a->order_ < b->order_;
    };
    std::stable_sort(below.begin(), below.end(), byPriority);
    std::stable_sort(above.begin(), above.end(), byPriority);
    if (!graph.empty()) {
        std::unordered_map<const Node*, std::size_t> order;
        // Without a running scene the map stays empty, and the step below then drops every
        // listener tied to a node.
        if (auto scene = Stage::getInstance().getRunningScene()) {
            visitOrder(scene.get(), order);
        }
        // Nodes outside the running scene have no place in the drawing order. They must go before
        // sorting, where looking up a missing node would insert it with position 0.
        graph.erase(std::remove_if(graph.begin(), graph.end(),
                                   [&](const auto& l) { return order.find(l->node_) == order.end(); }),
                    graph.end());
        std::stable_sort(graph.begin(), graph.end(), [&](const auto& a, const auto& b) {
            const float ga = a->node_->getGlobalZOrder(), gb = b->node_->getGlobalZOrder();
            if (ga != gb) {
                // Higher comes first, since what is drawn last lies on top: global order 5 is
                // served before 0, and equal values are decided by the reverse of the drawing
                // position.
                return ga > gb;
            }
            return order[a->node_] > order[b->node_];
        });
    }
    below.insert(below.end(), graph.begin(), graph.end());
    below.insert(below.end(), above.begin(), above.end());
    return below;
}

// Translates raw points into Touch objects that live from began to ended or cancelled, so handlers
// see the same object for a finger throughout, then offers the whole batch to each listener.
void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    TouchList touches;
    for (const auto& p : points) {
        auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& t) { return t->getId() == p.id; });
        if (phase == TouchPhase::Began) {
            if (it != active_.end()) {
                active_.erase(it); // a repeated began restarts that finger
            }
            auto t = std::make_shared<Touch>(p.id, Vec2(p.x, p.y));
            active_.push_back(t);
            touches.push_back(t);
        } else if (it != active_.end()) {
            (*it)->moveTo(Vec2(p.x, p.y));
            touches.push_back(*it);
        } else {
            Log::write(LogPriority::Debug, "EventDispatcher", "touch id %d is not down; ignored", p.id);
        }
    }
    // Lifted fingers leave the active list before the handlers run, so getActiveTouches no longer
    // reports them there, while the batch still keeps them alive for the handlers.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (const auto& t : touches) {
            active_.erase(std::remove(active_.begin(), active_.end(), t), active_.end());
        }
    }
    // Happens when the input was empty or held only ids that are not down; the handlers are then
    // not called.
    if (touches.empty()) {
        return;
    }
    // One event object is shared by the whole loop, which is how a stop in one handler is seen
    // after it returns.
    Event event(Event::Type::Touch);
    for (const auto& l : orderedListeners()) {
        // Both kinds of listener share one list, so those for acceleration are passed over here.
        auto* touch = dynamic_cast<EventListenerTouchAllAtOnce*>(l.get());
        if (!touch || !l->registered_ || l->paused_ || !l->enabled_) {
            continue; // removed or paused by an earlier handler of this event
        }
        const EventListenerTouchAllAtOnce::Handler* h = nullptr;
        switch (phase) {
        case TouchPhase::Began:
            h = &touch->onTouchesBegan;
            break;
        case TouchPhase::Moved:
            h = &touch->onTouchesMoved;
            break;
        case TouchPhase::Ended:
            h = &touch->onTouchesEnded;
            break;
        case TouchPhase::Cancelled:
            h = &touch->onTouchesCancelled;
            break;
        }
        if (h && *h) {
            auto handler = *h; // the handler may replace itself
            handler(touches, &event);
        }
        if (event.isStopped()) {
            break;
        }
    }
}

void EventDispatcher::dispatchAcceleration(const Acceleration& acceleration) {
    Event event(Event::Type::Acceleration);
    for (const auto& l : orderedListeners()) {
        auto* acc = dynamic_cast<EventListenerAcceleration*>(l.get());
        if (!acc || !l->registered_ || l->paused_ || !l->enabled_ || !acc->onAcceleration) {
            continue;
        }
        // Copied for the same reason as a touch handler: assigning a new function during the call
        // would destroy the one that is running.
        auto handler = acc->onAcceleration;
        handler(acceleration, &event);
        if (event.isStopped()) {
            break;
        }
    }
}

// The caller gets its own list, which later events do not lengthen or shorten, but the Touch
// objects in it are shared and keep moving.
TouchList EventDispatcher::getActiveTouches() const { return active_; }

} // namespace Velm::Platform
