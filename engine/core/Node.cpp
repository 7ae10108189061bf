// Node: the scene-graph element, its tree, transform, lifecycle, and its timers and
// actions (kept by the director's scheduler).
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/RenderList.h"
#include "engine/core/Scheduler.h"

namespace mx {

namespace {

// The key under which scheduleUpdate runs a node's update().
const std::string kUpdateKey = "\x01update";

// The scheduler of the installed director; none while no director is installed
// (then there are no timers or actions to stop).
Scheduler* engineScheduler() {
    Director* d = Director::current();
    return d != nullptr ? &d->scheduler() : nullptr;
}

// Starting a timer or an action needs a director: without one it would silently
// never run, so that is a programming error.
Scheduler& requiredScheduler(const char* what) {
    Director* d = Director::current();
    if (d == nullptr) {
        std::fprintf(stderr, "molarix: %s with no director installed\n", what);
        std::abort();
    }
    return d->scheduler();
}

}  // namespace

std::shared_ptr<Node> Node::create() {
    return make<Node>();
}

Node::Node() = default;

Node::~Node() {
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
}

// ---- tree ----

void Node::addChildNode(std::shared_ptr<Node> child, int z, int tag) {
    if (!child || child->parent_ != nullptr) {
        return;
    }
    // A node's own ancestor (or itself) as its child would make the tree a loop.
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == child.get()) {
            return;
        }
    }
    child->parent_ = this;
    child->z_ = z;
    child->tag_ = tag;
    child->arrival_ = nextArrival_++;
    Node* raw = child.get();
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    if (running_) {
        raw->onEnter();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const NodePtr& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    // Kept alive to the end of this call, whatever the call-backs below do.
    NodePtr keep = *it;
    if (keep->running_) {
        keep->onExit();
    }
    if (cleanup) {
        keep->cleanup();
    }
    // onExit may have changed the list; look again.
    it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) {
        children_.erase(it);
    }
    keep->parent_ = nullptr;
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_ != nullptr) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<NodePtr> old;
    old.swap(children_);
    for (auto& child : old) {
        if (child->running_) {
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->parent_ = nullptr;
    }
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            return child.get();
        }
    }
    return nullptr;
}

const std::vector<std::shared_ptr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

void Node::reorderChild(Node* child, int z) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    child->z_ = z;
    // A reordered child goes last among its equals, as if it had just been added.
    child->arrival_ = nextArrival_++;
    childrenDirty_ = true;
}

void Node::setLocalZOrder(int z) {
    if (parent_ != nullptr) {
        parent_->reorderChild(this, z);
    } else {
        z_ = z;
    }
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) {
        return;
    }
    std::sort(children_.begin(), children_.end(), [](const NodePtr& a, const NodePtr& b) {
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// ---- look ----

void Node::setOpacity(int opacity) {
    opacity_ = std::clamp(opacity, 0, 255);
}

bool Node::isShown() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

// ---- transform ----

AffineTransform Node::nodeToParentTransform() const {
    // translate(position) * rotate(-rotation) * scale * translate(-anchor * size)
    float cosR = 1;
    float sinR = 0;
    if (rotation_ != 0) {
        const float radians = rotation_ * std::numbers::pi_v<float> / 180.0f;
        cosR = std::cos(radians);
        sinR = std::sin(radians);
    }
    AffineTransform t;
    t.a = cosR * scaleX_;
    t.b = -sinR * scaleX_;
    t.c = sinR * scaleY_;
    t.d = cosR * scaleY_;
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        t = p->nodeToParentTransform().concat(t);
    }
    return t;
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    // A node scaled to nothing has no inside: NaN is within no rectangle.
    auto inverse = nodeToWorldTransform().inverted();
    if (!inverse) {
        return {std::nanf(""), std::nanf("")};
    }
    return inverse->apply(world);
}

Rect Node::getBoundingBox() const {
    const AffineTransform t = nodeToParentTransform();
    const float w = contentSize_.width;
    const float h = contentSize_.height;
    if (t.b == 0 && t.c == 0) {
        // Unrotated: exact, without the corner search.
        const float x0 = t.tx;
        const float y0 = t.ty;
        const float x1 = t.tx + t.a * w;
        const float y1 = t.ty + t.d * h;
        return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    }
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({w, 0}), t.apply({w, h}), t.apply({0, h})};
    float minX = corners[0].x, maxX = corners[0].x;
    float minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// ---- actions ----

Action* Node::runAction(std::shared_ptr<Action> action) {
    Action* raw = action.get();
    requiredScheduler("a node runs an action").addAction(this, std::move(action));
    return raw;
}

void Node::stopAllActions() {
    if (Scheduler* s = engineScheduler()) {
        s->removeAllActions(this);
    }
}

void Node::stopAction(Action* action) {
    if (Scheduler* s = engineScheduler()) {
        s->removeAction(this, action);
    }
}

size_t Node::getNumberOfRunningActions() const {
    Scheduler* s = engineScheduler();
    return s != nullptr ? s->actionCount(this) : 0;
}

// ---- timers ----

void Node::schedule(std::string_view key, std::function<void(float)> fn, float interval,
                    unsigned repeat, float delay) {
    requiredScheduler("a node schedules a timer")
        .schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::schedule(std::string_view key, std::function<void(float)> fn, float interval) {
    schedule(key, std::move(fn), interval, kRepeatForever, 0);
}

void Node::scheduleOnce(std::string_view key, std::function<void(float)> fn, float delay) {
    schedule(key, std::move(fn), 0, 0, delay);
}

void Node::schedule(std::string_view key, std::function<void()> fn, float interval) {
    requiredScheduler("a node schedules a timer")
        .schedule(this, key, std::move(fn), interval, kRepeatForever, 0);
}

void Node::scheduleOnce(std::string_view key, std::function<void()> fn, float delay) {
    requiredScheduler("a node schedules a timer").schedule(this, key, std::move(fn), 0, 0, delay);
}

void Node::unschedule(std::string_view key) {
    if (Scheduler* s = engineScheduler()) {
        s->unschedule(this, key);
    }
}

void Node::unscheduleAll() {
    if (Scheduler* s = engineScheduler()) {
        s->unscheduleAll(this);
    }
}

bool Node::isScheduled(std::string_view key) const {
    Scheduler* s = engineScheduler();
    return s != nullptr && s->isScheduled(this, key);
}

void Node::scheduleUpdate() {
    // The scheduler locks this node while the call-back runs.
    schedule(
        kUpdateKey, [this](float dt) { update(dt); }, 0);
}

void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

// ---- lifecycle ----

void Node::onEnter() {
    running_ = true;
    // A copy: a child's onEnter may add or remove its siblings.
    const std::vector<NodePtr> children = getChildren();
    for (const auto& child : children) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
}

void Node::onExit() {
    running_ = false;
    const std::vector<NodePtr> children = children_;
    for (const auto& child : children) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    const std::vector<NodePtr> children = children_;
    for (const auto& child : children) {
        child->cleanup();
    }
}

void Node::pause() {
    paused_ = true;
}

void Node::resume() {
    paused_ = false;
}

bool Node::isActive() const {
    if (!running_) {
        return false;
    }
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n->paused_) {
            return false;
        }
    }
    return true;
}

// ---- drawing ----

void Node::visit(RenderList& out, const AffineTransform& parentToWorld, float parentOpacity) const {
    if (!visible_) {
        return;
    }
    const AffineTransform world = parentToWorld.concat(nodeToParentTransform());
    const float opacity = parentOpacity * static_cast<float>(opacity_) / 255.0f;
    // Children get this node's opacity multiplied in only when it cascades.
    const float childOpacity = cascadeOpacity_ ? opacity : parentOpacity;
    sortChildrenIfNeeded();
    size_t i = 0;
    // Children below zero draw beneath this node, the rest above it.
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) {
        children_[i]->visit(out, world, childOpacity);
    }
    draw(out, world, opacity);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(out, world, childOpacity);
    }
}

}  // namespace mx
