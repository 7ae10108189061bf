// Actions: timed changes of a node (move, scale, rotate, fade), delays, sequences,
// repetition, call-backs, and eases that reshape another action's time.
//
// An action is run with Node::runAction, stepped once per frame by the director
// (after the timers), and removed when it is done. Its first step after it starts
// counts as time zero, the way frame-driven engines start actions.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"

namespace mx {

class Node;
class Action;
using ActionPtr = std::shared_ptr<Action>;

class Action {
  public:
    virtual ~Action() = default;
    virtual void startWithTarget(Node* target);
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// An action with a duration; `update(t)` gets the fraction 0..1.
class FiniteTimeAction : public Action {
  public:
    explicit FiniteTimeAction(float duration) : duration_(duration) {}
    float getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    virtual void update(float t) = 0;
    // Seconds since the first step (kept in double so that frame times add up exactly).
    double getElapsed() const { return elapsed_; }

  protected:
    float duration_;
    double elapsed_ = 0;
    bool firstTick_ = true;
};
using FiniteActionPtr = std::shared_ptr<FiniteTimeAction>;

// ---- interval actions ----
FiniteActionPtr moveTo(float duration, Vec2 to);
FiniteActionPtr moveBy(float duration, Vec2 delta);
FiniteActionPtr scaleTo(float duration, float s);
FiniteActionPtr scaleTo(float duration, float sx, float sy);
FiniteActionPtr rotateTo(float duration, float degrees);
FiniteActionPtr fadeIn(float duration);
FiniteActionPtr fadeOut(float duration);
FiniteActionPtr fadeTo(float duration, int opacity);
FiniteActionPtr delayTime(float duration);
FiniteActionPtr sequence(std::vector<FiniteActionPtr> actions);
FiniteActionPtr spawn(std::vector<FiniteActionPtr> actions);
// ---- instant actions ----
FiniteActionPtr callFunc(std::function<void()> fn);
FiniteActionPtr show();
FiniteActionPtr hide();
FiniteActionPtr removeSelf();
// ---- repetition ----
ActionPtr repeatForever(FiniteActionPtr action);
FiniteActionPtr repeat(FiniteActionPtr action, unsigned times);
// ---- eases ----
FiniteActionPtr easeInOut(FiniteActionPtr action, float rate);
FiniteActionPtr easeIn(FiniteActionPtr action, float rate);
FiniteActionPtr easeOut(FiniteActionPtr action, float rate);
FiniteActionPtr easeBounceIn(FiniteActionPtr action);
FiniteActionPtr easeBounceOut(FiniteActionPtr action);
FiniteActionPtr easeBounceInOut(FiniteActionPtr action);
FiniteActionPtr easeElasticOut(FiniteActionPtr action, float period = 0.3f);

// The easing curves themselves, t in 0..1.
namespace ease {
float inOut(float t, float rate);
float in(float t, float rate);
float out(float t, float rate);
float bounceOut(float t);
float bounceIn(float t);
float bounceInOut(float t);
float elasticOut(float t, float period);
}  // namespace ease

}  // namespace mx
