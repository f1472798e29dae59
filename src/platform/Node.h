#pragma once
// The scene-graph node. A parent owns its children through shared_ptr; the
// parent link is a plain pointer. Position, anchor and content size are in
// points of the parent's space; rotation is clockwise in degrees (or a 3D
// quaternion, see Rotation.h); the local transform is
// translate(position) * rotate * scale * translate(-anchor * contentSize).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Action.h"
#include "platform/Geometry.h"

namespace Velm::Platform {

struct RenderContext;

enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int kInvalidTag = -1;

    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Children, drawn in local order (ties in the order they were added).
    virtual void addChild(const std::shared_ptr<Node>& child);
    virtual void addChild(const std::shared_ptr<Node>& child, int localZOrder);
    virtual void addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag);
    // With cleanup the child's actions and timers are dropped too.
    virtual void removeChild(const std::shared_ptr<Node>& child, bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    std::shared_ptr<Node> getChildByTag(int tag) const;
    std::shared_ptr<Node> getChildByName(const std::string& name) const;
    Node* getParent() const { return parent_; }
    // Children sorted by local order; stable for equal orders.
    void sortAllChildren();

    // Geometry.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    void setPositionZ(float z) { positionZ_ = z; }
    float getPositionZ() const { return positionZ_; }
    void setPosition3D(const Vec3& p) {
        setPosition(Vec2(p.x, p.y));
        positionZ_ = p.z;
    }
    Vec3 getPosition3D() const { return Vec3(position_.x, position_.y, positionZ_); }

    virtual void setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const {
        const Size& s = getContentSize(); // virtual: a label measures itself
        return Vec2(anchor_.x * s.width, anchor_.y * s.height);
    }

    virtual void setContentSize(const Size& size) { contentSize_ = size; }
    virtual const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    // The x scale (the uniform scale when both agree).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Clockwise, degrees, about the node's z axis.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    void setRotationQuat(const Quat& q);
    const Quat& getRotationQuat() const { return rotationQuat_; }
    // Euler angles in degrees, convention in Rotation.h.
    void setRotation3D(const Vec3& eulerDegrees);
    Vec3 getRotation3D() const;

    Mat4 getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // The content rectangle transformed into the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // Appearance.
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t getOpacity() const { return opacity_; }
    // When on, children multiply their opacity by this node's displayed opacity.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    std::uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    Color3B getDisplayedColor() const;

    // Draw order: global order first, then tree order (local order among siblings).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    virtual void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // Which cameras draw the node (bit set of CameraFlag values).
    void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return cameraMask_; }

    // Whether the node's bounds touched the window at its last draw (true until drawn).
    bool isInsideBounds() const { return insideBounds_; }
    void setInsideBounds(bool inside) { insideBounds_ = inside; }

    // Life on stage.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Drops the node's actions and timers.
    virtual void cleanup();

    // Per-frame update: update(dt) runs every frame once scheduled.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // Keyed timers; see Scheduler for the timing rules.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Actions.
    std::shared_ptr<Action> runAction(std::shared_ptr<Action> action);
    void stopAction(const std::shared_ptr<Action>& action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    std::shared_ptr<Action> getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // Draws the node's own content in its space; children are drawn by the renderer.
    virtual void draw(RenderContext& context) {}
    // Whether draw() paints anything (nodes that do not are skipped when rendering).
    virtual bool hasContent() const { return false; }

    // The order in which the node was added to its parent (ties of local order).
    std::uint64_t getOrderOfArrival() const { return orderOfArrival_; }

protected:
    void insertChild(const std::shared_ptr<Node>& child, int localZOrder);
    void detachChild(std::size_t index, bool cleanup);

private:
    std::vector<std::shared_ptr<Node>> children_;
    Node* parent_ = nullptr;
    bool childrenDirty_ = false;

    Vec2 position_{0.0f, 0.0f};
    float positionZ_ = 0.0f;
    Vec2 anchor_{0.0f, 0.0f};
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    Quat rotationQuat_{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasRotation_ = false;

    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    bool cascadeColor_ = false;

    int localZ_ = 0;
    float globalZ_ = 0.0f;
    int tag_ = kInvalidTag;
    std::string name_;
    unsigned short cameraMask_ = static_cast<unsigned short>(CameraFlag::DEFAULT);
    bool insideBounds_ = true;
    bool running_ = false;
    std::uint64_t orderOfArrival_ = 0;
};

} // namespace Velm::Platform
