/*
 * Maintains the scene tree and each node's geometry, and ties timers, actions and event listeners
 * to whether the node is on stage. A child added to a running parent is entered at once; removal
 * exits it and, on request, cleans it up before the parent link is cut. The scheduler, action
 * manager and event dispatcher come from the Stage singleton and receive raw node pointers, so the
 * destructor unregisters from them. Transforms and displayed colours are computed on demand by
 * walking the parent links.
 */
#include "platform/Node.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/ActionManager.h"
#include "platform/Log.h"
#include "platform/Rotation.h"
#include "platform/Scheduler.h"
#include "platform/Stage.h"

namespace Velm::Platform {

namespace {
// One counter serves all parents, so a child that is removed and added again gets a higher number
// and sorts after siblings of equal local order.
std::uint64_t nextArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}
Scheduler& scheduler() { return Stage::getInstance().getScheduler(); }
ActionManager& actions() { return Stage::getInstance().getActionManager(); }
} // namespace

std::shared_ptr<Node> Node::create() { return std::make_shared<Node>(); }

Node::Node() = default;

Node::~Node() {
    // Children outlive nothing: they lose their parent link with us.
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
    // The three services were given this raw pointer; entries left behind would refer to a dead
    // object.
    Stage& stage = Stage::getInstance();
    stage.getScheduler().unscheduleAllForTarget(this);
    stage.getActionManager().removeAllActionsFromTarget(this);
    stage.getEventDispatcher().removeListenersForNode(this);
}

// Keeps the local order the child already has. A null child passes through to insertChild, which
// logs the refusal.
void Node::addChild(const std::shared_ptr<Node>& child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder) { insertChild(child, localZOrder); }

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag) {
    // The tag goes on before insertion because insertChild may call onEnter, whose handler can
    // then already read it.
    if (child) {
        child->tag_ = tag;
    }
    insertChild(child, localZOrder);
}

void Node::insertChild(const std::shared_ptr<Node>& child, int localZOrder) {
    if (!child || child.get() == this) {
        Log::write(LogPriority::Warn, "Node", "addChild: refused a null child or the node itself");
        return;
    }
    // There is no implicit reparenting: a child has to be removed from its old parent first.
    if (child->parent_) {
        Log::write(LogPriority::Warn, "Node", "addChild: child already has a parent; ignored");
        return;
    }
    // Adopting an ancestor would close a loop that the parent walks in this file would never
    // leave, and the shared_ptr cycle would keep its nodes alive.
    for (Node* p = parent_; p; p = p->parent_) {
        if (p == child.get()) {
            Log::write(LogPriority::Warn, "Node", "addChild: refused, the child is an ancestor");
            return;
        }
    }
    child->parent_ = this;
    child->localZ_ = localZOrder;
    child->orderOfArrival_ = nextArrival();
    children_.push_back(child);
    childrenDirty_ = true;
    // All links are in place before onEnter, so the handler sees its parent and siblings. Under a
    // parent that is off stage, the child waits for the parent's own onEnter.
    if (running_) {
        child->onEnter();
    }
}

void Node::detachChild(std::size_t index, bool cleanup) {
    // This reference keeps the child alive through its handlers and the erase, even if the list
    // held the last one. Exit and cleanup run while the parent link still stands.
    std::shared_ptr<Node> child = children_[index];
    if (child->running_) {
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Node::removeChild(const std::shared_ptr<Node>& child, bool cleanup) { removeChild(child.get(), cleanup); }

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) {
        return;
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->tag_ == tag) {
            detachChild(i, cleanup);
            return;
        }
    }
}

// The parent may hold the last reference, so this node can be gone when the call returns.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Taking the whole list out first means exit handlers can add or remove children without
    // disturbing this loop. During those handlers the node already reports no children.
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        if (c->running_) {
            c->onExit();
        }
        if (cleanup) {
            c->cleanup();
        }
        c->parent_ = nullptr;
    }
}

// Searches direct children only. With duplicate tags the first in the current list order wins, and
// a sort can change which one that is.
std::shared_ptr<Node> Node::getChildByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) {
            return c;
        }
    }
    return nullptr;
}

std::shared_ptr<Node> Node::getChildByName(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) {
            return c;
        }
    }
    return nullptr;
}

void Node::sortAllChildren() {
    if (!childrenDirty_) {
        return;
    }
    // Order and arrival pairs (1, 5), (0, 7), (0, 6) end up as (0, 6), (0, 7), (1, 5).
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        return a->localZ_ != b->localZ_ ? a->localZ_ < b->localZ_ : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

// The dirty flag belongs to the parent, since its list is the one out of order; the sorting itself
// waits for sortAllChildren.
void Node::setLocalZOrder(int z) {
    if (localZ_ == z) {
        return;
    }
    localZ_ = z;
    if (parent_) {
        parent_->childrenDirty_ = true;
    }
}

void Node::setPosition(const Vec2& position) { position_ = position; }

// Keeps the angle and the quaternion in step: 30 degrees clockwise is built from -30. An exact
// zero clears hasRotation_, which lets the transform skip a matrix product.
void Node::setRotation(float degrees) {
    rotation_ = degrees;
    rotationQuat_ = quatAboutZ(-degrees);
    hasRotation_ = degrees != 0.0f;
}

// The matrix conversion expects a unit quaternion, hence the normalising. rotation_ receives just
// the z Euler angle, so for a tilted node getRotation() describes only part of the orientation.
void Node::setRotationQuat(const Quat& q) {
    rotationQuat_ = glm::normalize(q);
    rotation_ = -eulerDegreesFromQuat(rotationQuat_).z;
    hasRotation_ = true;
}

void Node::setRotation3D(const Vec3& eulerDegrees) { setRotationQuat(quatFromEulerDegrees(eulerDegrees)); }

Vec3 Node::getRotation3D() const { return eulerDegreesFromQuat(rotationQuat_); }

// The factors act on a point from right to left. With position (100, 50), scale 2, anchor (0.5,
// 0.5), size 40 by 20 and no rotation, the corner (0, 0) goes to (-20, -10), then (-40, -20), then
// (60, 30).
Mat4 Node::getNodeToParentTransform() const {
    Mat4 m = glm::translate(Mat4(1.0f), Vec3(position_.x, position_.y, positionZ_));
    if (hasRotation_) {
        m = m * glm::mat4_cast(rotationQuat_);
    }
    if (scaleX_ != 1.0f || scaleY_ != 1.0f) {
        m = glm::scale(m, Vec3(scaleX_, scaleY_, 1.0f));
    }
    const Vec2 a = getAnchorPointInPoints();
    if (a.x != 0.0f || a.y != 0.0f) {
        m = glm::translate(m, Vec3(-a.x, -a.y, 0.0f));
    }
    return m;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 m = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        // Each ancestor multiplies from the left, because its transform applies after those of the
        // nodes below it.
        m = p->getNodeToParentTransform() * m;
    }
    return m;
}

// Needs nonzero scales on the whole path to the root; a zero scale makes the matrix singular, with
// no inverse.
Mat4 Node::getWorldToNodeTransform() const { return glm::inverse(getNodeToWorldTransform()); }

Vec2 Node::convertToWorldSpace(const Vec2& p) const {
    const Vec4 w = getNodeToWorldTransform() * Vec4(p.x, p.y, 0.0f, 1.0f);
    return Vec2(w.x, w.y);
}

Vec2 Node::convertToNodeSpace(const Vec2& p) const {
    // Through the plane z = 0 of the node, so that a tilted node still maps a world point.
    const Mat4 inv = getWorldToNodeTransform();
    const Vec4 n = inv * Vec4(p.x, p.y, 0.0f, 1.0f);
    return Vec2(n.x, n.y);
}

// For a 40 by 20 node anchored at its centre, the input (0, 0) is converted as the node point (20,
// 10).
Vec2 Node::convertToWorldSpaceAR(const Vec2& p) const { return convertToWorldSpace(p + getAnchorPointInPoints()); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& p) const { return convertToNodeSpace(p) - getAnchorPointInPoints(); }

Rect Node::getBoundingBox() const {
    const Mat4 m = getNodeToParentTransform();
    const Size s = getContentSize();
    // All four corners are needed because rotation can make any of them an extreme: a 40 by 20
    // node turned by 90 degrees has bounds 20 wide and 40 high.
    const Vec4 corners[4] = {m * Vec4(0, 0, 0, 1), m * Vec4(s.width, 0, 0, 1), m * Vec4(0, s.height, 0, 1),
                             m * Vec4(s.width, s.height, 0, 1)};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The walk ends at the first ancestor that does not cascade, even if nodes above it do. An opacity
// of 128 under a cascading parent of 128 gives 64.
std::uint8_t Node::getDisplayedOpacity() const {
    float v = opacity_ / 255.0f;
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_) {
        v *= p->opacity_ / 255.0f;
    }
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

Color3B Node::getDisplayedColor() const {
    float r = color_.r / 255.0f, g = color_.g / 255.0f, b = color_.b / 255.0f;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        r *= p->color_.r / 255.0f;
        g *= p->color_.g / 255.0f;
        b *= p->color_.b / 255.0f;
    }
    return Color3B(static_cast<std::uint8_t>(std::lround(r * 255)), static_cast<std::uint8_t>(std::lround(g * 255)),
                   static_cast<std::uint8_t>(std::lround(b * 255)));
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    cameraMask_ = mask;
    if (applyChildren) {
        for (auto& c : children_) {
            c->setCameraMask(mask, true);
        }
    }
}

// running_ is set before anything else, so a child added by a handler from here on is entered by
// insertChild. An override has to call this version, or the subtree never enters.
void Node::onEnter() {
    running_ = true;
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
    Stage::getInstance().getEventDispatcher().resumeListenersForNode(this);
    // Copy: an enter handler may add or remove siblings.
    const auto children = children_;
    for (const auto& c : children) {
        // A handler may have removed this child since the copy was made, or it may already have
        // been entered; both cases are skipped.
        if (c->parent_ == this && !c->running_) {
            c->onEnter();
        }
    }
}

void Node::onExit() {
    running_ = false;
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
    Stage::getInstance().getEventDispatcher().pauseListenersForNode(this);
    // The copy protects the loop from handlers that change the list. A child removed in the
    // meantime has already exited and fails the running check.
    const auto children = children_;
    for (const auto& c : children) {
        if (c->running_) {
            c->onExit();
        }
    }
}

// Works down the whole subtree, but leaves running_ and the event listeners alone.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (auto& c : children_) {
        c->cleanup();
    }
}

namespace {
// Keeps the node alive while its callback runs (a callback may remove it from
// its parent); a node not yet owned by a shared_ptr is called directly.
template <typename F>
std::function<void(float)> guarded(Node* node, F f) {
    std::weak_ptr<Node> weak = node->weak_from_this();
    // This is the case inside a constructor, before a shared_ptr has taken ownership. The raw
    // pointer stays usable because the destructor unschedules the node.
    if (weak.expired()) {
        return [node, f](float dt) { f(node, dt); };
    }
    return [weak, f](float dt) {
        // The locked pointer lasts for the whole call; once the node is gone the callback does
        // nothing.
        if (auto self = weak.lock()) {
            f(self.get(), dt);
        }
    };
}
} // namespace

void Node::scheduleUpdate(int priority) {
    // !running_ is passed so that an update requested off stage waits until onEnter resumes the
    // target.
    scheduler().scheduleUpdate(guarded(this, [](Node* n, float dt) { n->update(dt); }), this, priority, !running_);
}

void Node::unscheduleUpdate() { scheduler().unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    if (!callback) {
        return;
    }
    // The callback does not receive the node; the wrapper is there to hold the node alive while a
    // callback that captured it runs.
    auto cb = guarded(this, [callback = std::move(callback)](Node*, float dt) { callback(dt); });
    scheduler().schedule(std::move(cb), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // A repeat count of 0 asks for a single call, so the delay alone sets its time.
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return scheduler().isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { scheduler().unscheduleAllForTarget(this); }

// Hands back the same action, so that a caller can create it in place and keep it for stopAction.
// Null comes back without reaching the manager.
std::shared_ptr<Action> Node::runAction(std::shared_ptr<Action> action) {
    if (!action) {
        return nullptr;
    }
    actions().addAction(action, this, !running_);
    return action;
}

// No target is passed here, unlike the tag variants: the action object itself identifies what to
// stop.
void Node::stopAction(const std::shared_ptr<Action>& action) { actions().removeAction(action); }
void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actions().removeAllActionsByTag(tag, this); }
void Node::stopAllActions() { actions().removeAllActionsFromTarget(this); }
std::shared_ptr<Action> Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }
std::size_t Node::getNumberOfRunningActions() const { return actions().getNumberOfRunningActionsInTarget(this); }

} // namespace Velm::Platform
