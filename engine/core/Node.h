// Node: the element of the scene graph. Owns its children, carries a transform
// (position, anchor, scale, rotation), opacity, visibility, z-order and tag, runs
// actions and timers.
//
// Ownership: a parent holds its children by shared_ptr; screens keep plain
// pointers to the nodes they built. Timers and action call-backs lock their node
// while they run, so a node removed from inside its own call-back stays valid until
// the call-back returns. Removing a node with cleanup stops its actions and timers.
// A node's timers and actions run only while it is part of the running scene
// (between onEnter and onExit) and not paused.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"

namespace mx {

class Action;
class RenderList;

inline constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

class Node : public std::enable_shared_from_this<Node> {
  public:
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // What the automation driver reports as "kind".
    virtual const char* kind() const { return "Node"; }
    // The game class of a screen layer (e.g. "CleanBrace"); empty for plain nodes.
    virtual std::string className() const { return {}; }

    // ---- tree ----
    // Adds a child; equal z-orders draw in the order of adding. Returns the child.
    template <class T>
    T* addChild(std::shared_ptr<T> child) {
        T* raw = child.get();
        addChildNode(std::move(child), raw->getLocalZOrder(), raw->getTag());
        return raw;
    }
    template <class T>
    T* addChild(std::shared_ptr<T> child, int z) {
        T* raw = child.get();
        addChildNode(std::move(child), z, raw->getTag());
        return raw;
    }
    template <class T>
    T* addChild(std::shared_ptr<T> child, int z, int tag) {
        T* raw = child.get();
        addChildNode(std::move(child), z, tag);
        return raw;
    }
    virtual void addChildNode(std::shared_ptr<Node> child, int z, int tag);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    Node* getChildByTag(int tag) const;
    // Children sorted by z-order, then by order of adding.
    const std::vector<std::shared_ptr<Node>>& getChildren() const;
    Node* getParent() const { return parent_; }
    void reorderChild(Node* child, int z);

    // ---- transform and look ----
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    virtual void setOpacity(int opacity);  // clamped to 0..255
    int getOpacity() const { return opacity_; }
    // When on, children draw with this node's opacity multiplied in (menus use it).
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Visible and every ancestor visible.
    bool isShown() const;
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // The rectangle in the parent's space after scaling (and rotation).
    Rect getBoundingBox() const;
    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // NaN (inside nothing) for a node that is scaled to nothing.
    Vec2 convertToNodeSpace(Vec2 world) const;

    // ---- actions ----
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // ---- timers ----
    // One timer per (node, key). Scheduling a key that is already scheduled only
    // changes its interval. `repeat` extra runs after the first (kRepeatForever for
    // no end); the first run comes after `delay` (or `interval` when delay is 0 and
    // the timer repeats).
    void schedule(std::string_view key, std::function<void(float)> fn, float interval,
                  unsigned repeat, float delay);
    void schedule(std::string_view key, std::function<void(float)> fn, float interval);
    void scheduleOnce(std::string_view key, std::function<void(float)> fn, float delay);
    // Call-backs that take no time, kept as they are (a small lambda allocates nothing).
    void schedule(std::string_view key, std::function<void()> fn, float interval);
    void scheduleOnce(std::string_view key, std::function<void()> fn, float delay);
    void unschedule(std::string_view key);
    void unscheduleAll();
    bool isScheduled(std::string_view key) const;
    // Called every frame with the frame time while scheduled (particles use it).
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // ---- lifecycle ----
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and timers of this node and its children.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // Paused nodes keep their timers and actions but do not advance them.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // True while running and neither it nor an ancestor is paused.
    bool isActive() const;

    // ---- drawing ----
    // Appends this node and its children to the list. `parentOpacity` is 0..1.
    virtual void visit(RenderList& out, const AffineTransform& parentToWorld,
                       float parentOpacity) const;

  protected:
    // Draws this node itself (not its children) with the given world transform.
    virtual void draw(RenderList& /*out*/, const AffineTransform& /*world*/,
                      float /*opacity*/) const {}
    void sortChildrenIfNeeded() const;

  private:
    Node* parent_ = nullptr;
    mutable std::vector<std::shared_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    unsigned long long arrival_ = 0;      // order of adding, for equal z-orders
    unsigned long long nextArrival_ = 0;  // the arrival given to the next child
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    int opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    bool visible_ = true;
    int z_ = 0;
    int tag_ = -1;
    bool running_ = false;
    bool paused_ = false;
};

using NodePtr = std::shared_ptr<Node>;

// Creates a node of type T, e.g. make<Node>() for a plain node.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace mx
