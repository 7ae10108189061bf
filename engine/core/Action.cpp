// The actions: timed changes of a node, delays, sequences, parallel groups,
// repetition, instant actions and eases.
//
// Composite actions drive their parts through update(t) with the fraction of their
// own duration, so leftover frame time carries over from one part to the next
// without drift. Instant parts fire when the time reaches them.
#include "engine/core/Action.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Node.h"

namespace mx {

namespace {

// Frame times are floats; this absorbs their rounding when comparing times.
constexpr double kTimeEpsilon = 1e-6;

// The end is returned as given, because from + (to - from) may miss it by a rounding error. A t
// outside 0 to 1, as an overshooting curve gives, extrapolates.
float lerp(float from, float to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}

// ---- interval actions ----

class MoveTo : public FiniteTimeAction {
  public:
    MoveTo(float duration, Vec2 to) : FiniteTimeAction(duration), to_(to) {}
    // The start is read here and not in the constructor, so in a sequence the move begins where
    // the earlier parts left the node.
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        from_ = target->getPosition();
    }
    void update(float t) override {
        if (target_) {
            target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
        }
    }

  private:
    Vec2 to_;
    Vec2 from_;
};

// Sets start + delta * t at each update instead of adding small steps, so no rounding builds up.
// Position changes made by others meanwhile are overwritten. When repeated, each round starts from
// the place the last one reached.
class MoveBy : public FiniteTimeAction {
  public:
    MoveBy(float duration, Vec2 delta) : FiniteTimeAction(duration), delta_(delta) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        from_ = target->getPosition();
    }
    void update(float t) override {
        if (target_) {
            target_->setPosition(from_ + delta_ * t);
        }
    }

  private:
    Vec2 delta_;
    Vec2 from_;
};

class ScaleTo : public FiniteTimeAction {
  public:
    ScaleTo(float duration, float sx, float sy) : FiniteTimeAction(duration), toX_(sx), toY_(sy) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
    void update(float t) override {
        if (target_) {
            target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
        }
    }

  private:
    float toX_, toY_;
    float fromX_ = 1, fromY_ = 1;
};

// Turns the short way round; ends exactly on the given angle.
class RotateTo : public FiniteTimeAction {
  public:
    RotateTo(float duration, float degrees) : FiniteTimeAction(duration), to_(degrees) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        // Full turns are taken off before comparing. From 350 to 10 the difference is -340, which
        // becomes +20, so the node turns through 360 to 370 and is then set to 10.
        from_ = std::fmod(target->getRotation(), 360.0f);
        diff_ = std::fmod(to_, 360.0f) - from_;
        if (diff_ > 180) {
            diff_ -= 360;
        }
        if (diff_ < -180) {
            diff_ += 360;
        }
    }
    void update(float t) override {
        if (target_) {
            // The end is the angle as it was given, full turns included, not the reduced one used
            // on the way.
            target_->setRotation(t == 1.0f ? to_ : from_ + diff_ * t);
        }
    }

  private:
    float to_;
    float from_ = 0;
    float diff_ = 0;
};

class FadeTo : public FiniteTimeAction {
  public:
    FadeTo(float duration, int opacity) : FiniteTimeAction(duration), to_(opacity) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        from_ = target->getOpacity();
    }
    void update(float t) override {
        if (target_) {
            // Rounds to the nearest step instead of cutting off: halfway from 255 to 0 is 127.5,
            // which gives 128.
            target_->setOpacity(static_cast<int>(std::lround(lerp(float(from_), float(to_), t))));
        }
    }

  private:
    int to_;
    int from_ = 255;
};

// Does nothing to the node; its duration alone holds back what follows it in a sequence.
class DelayTime : public FiniteTimeAction {
  public:
    explicit DelayTime(float duration) : FiniteTimeAction(duration) {}
    void update(float) override {}
};

// ---- instant actions ----

class Instant : public FiniteTimeAction {
  public:
    Instant() : FiniteTimeAction(0) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        fired_ = false;
    }
    void update(float) override {
        if (!fired_ && target_) {
            // Set before the call: if execute() restarts this action, the flag cleared by that
            // restart must not be overwritten afterwards.
            fired_ = true;
            execute();
        }
    }

  protected:
    virtual void execute() = 0;

  private:
    bool fired_ = false;
};

class CallFunc : public Instant {
  public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}

  protected:
    void execute() override {
        if (fn_) {
            fn_();
        }
    }

  private:
    std::function<void()> fn_;
};

class SetVisible : public Instant {
  public:
    explicit SetVisible(bool visible) : visible_(visible) {}

  protected:
    void execute() override { target_->setVisible(visible_); }

  private:
    bool visible_;
};

class RemoveSelf : public Instant {
  protected:
    void execute() override { target_->removeFromParent(true); }
};

// ---- composites ----

// Base of the actions that drive others: counts restarts, so that a part's
// call-back that stops or restarts the whole is noticed.
class Composite : public FiniteTimeAction {
  public:
    using FiniteTimeAction::FiniteTimeAction;
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        ++generation_;
    }

  protected:
    // True when the action was stopped or restarted since `generation` was read.
    bool interrupted(unsigned generation) const {
        // A stop shows as a missing target. A restart sets a target again, so it can be told only
        // by the changed count.
        return target_ == nullptr || generation != generation_;
    }
    unsigned generation_ = 0;
};

// Summed in double so that the rounding of many short parts does not pile up.
float totalDuration(const std::vector<FiniteActionPtr>& actions) {
    double sum = 0;
    for (const auto& a : actions) {
        sum += a->getDuration();
    }
    return static_cast<float>(sum);
}

// Runs its parts one after another. Parts of 1, 0 and 2 seconds have their ends at 1, 1 and 3. An
// update with t = 0.5 means 1.5 seconds: the first part is completed, the second is started and
// completed, and the third is started and gets (1.5 - 1) / 2 = 0.25.
class Sequence : public Composite {
  public:
    // The base is initialised before the members, so the durations are summed before the list is
    // moved away.
    explicit Sequence(std::vector<FiniteActionPtr> actions)
        : Composite(totalDuration(actions)), actions_(std::move(actions)) {
        double end = 0;
        for (const auto& a : actions_) {
            end += a->getDuration();
            ends_.push_back(end);
        }
    }
    void startWithTarget(Node* target) override {
        Composite::startWithTarget(target);
        current_ = 0;
        currentStarted_ = false;
    }
    // Stops just the part that is running; those before it were stopped as they ended, and those
    // after it have not been started.
    void stop() override {
        if (currentStarted_ && current_ < actions_.size()) {
            actions_[current_]->stop();
        }
        currentStarted_ = false;
        Composite::stop();
    }
    void update(float t) override {
        const unsigned gen = generation_;
        const double time = double(t) * duration_;
        while (current_ < actions_.size() && !interrupted(gen)) {
            FiniteTimeAction& part = *actions_[current_];
            const double begin = current_ == 0 ? 0.0 : ends_[current_ - 1];
            if (!currentStarted_) {
                // A part is started when the time reaches it, so that it reads the node's state as
                // the earlier parts left it.
                part.startWithTarget(target_);
                currentStarted_ = true;
            }
            // The total is a float and may differ slightly from the last end, so t = 1 completes
            // all parts whatever the times say.
            if (t >= 1.0f || time >= ends_[current_] - kTimeEpsilon) {
                part.update(1.0f);
                // After a stop or restart from within the part, `current_` and `currentStarted_`
                // belong to the new state and must not be touched.
                if (interrupted(gen)) {
                    return;
                }
                part.stop();
                currentStarted_ = false;
                ++current_;
                continue;
            }
            // The duration is not zero here: a part without length ends where it begins and was
            // completed above.
            part.update(static_cast<float>((time - begin) / part.getDuration()));
            return;
        }
    }

  private:
    std::vector<FiniteActionPtr> actions_;
    std::vector<double> ends_;  // end time of each part
    size_t current_ = 0;
    bool currentStarted_ = false;
};

float longestDuration(const std::vector<FiniteActionPtr>& actions) {
    float longest = 0;
    for (const auto& a : actions) {
        longest = std::max(longest, a->getDuration());
    }
    return longest;
}

class Spawn : public Composite {
  public:
    explicit Spawn(std::vector<FiniteActionPtr> actions)
        : Composite(longestDuration(actions)),
          actions_(std::move(actions)),
          finished_(actions_.size(), true) {}
    void startWithTarget(Node* target) override {
        Composite::startWithTarget(target);
        const unsigned gen = generation_;
        for (size_t i = 0; i < actions_.size() && !interrupted(gen); ++i) {
            // Marked before the start, so that a stop made during it also stops this part.
            finished_[i] = false;
            actions_[i]->startWithTarget(target);
        }
    }
    void stop() override {
        for (size_t i = 0; i < actions_.size(); ++i) {
            if (!finished_[i]) {
                // Marked first, so that a stop called again from within the part's stop does not
                // reach it twice.
                finished_[i] = true;
                actions_[i]->stop();
            }
        }
        Composite::stop();
    }
    void update(float t) override {
        const unsigned gen = generation_;
        const double time = double(t) * duration_;
        for (size_t i = 0; i < actions_.size(); ++i) {
            if (finished_[i]) {
                continue;
            }
            FiniteTimeAction& part = *actions_[i];
            const double d = part.getDuration();
            // A part of zero length ends at the first update, which also keeps the division below
            // from dividing by zero.
            const bool ends = t >= 1.0f || time >= d - kTimeEpsilon;
            part.update(ends ? 1.0f : static_cast<float>(time / d));
            // Checked before the flags are written: a restart has just cleared them, and marking
            // this part finished would drop it from the new run.
            if (interrupted(gen)) {
                return;
            }
            if (ends) {
                finished_[i] = true;
                part.stop();
            }
        }
    }

  private:
    std::vector<FiniteActionPtr> actions_;
    std::vector<bool> finished_;
};

class Repeat : public Composite {
  public:
    // `inner` must not be null; repeat() takes care of that. Zero times gives a zero duration, and
    // the inner action is then never started.
    Repeat(FiniteActionPtr inner, unsigned times)
        : Composite(static_cast<float>(double(inner->getDuration()) * times)),
          inner_(std::move(inner)),
          times_(times) {}
    void startWithTarget(Node* target) override {
        Composite::startWithTarget(target);
        count_ = 0;
        innerStarted_ = false;
    }
    void stop() override {
        if (innerStarted_) {
            innerStarted_ = false;
            inner_->stop();
        }
        Composite::stop();
    }
    // One update may complete several rounds. With 2 seconds three times, t = 0.75 is 4.5 seconds:
    // two rounds are completed and the third gets (4.5 - 4) / 2 = 0.25. An inner action without
    // duration runs all its rounds in the first update.
    void update(float t) override {
        const unsigned gen = generation_;
        const double time = double(t) * duration_;
        const double d = inner_->getDuration();
        while (count_ < times_ && !interrupted(gen)) {
            if (!innerStarted_) {
                inner_->startWithTarget(target_);
                innerStarted_ = true;
            }
            if (t >= 1.0f || time >= d * (count_ + 1) - kTimeEpsilon) {
                inner_->update(1.0f);
                if (interrupted(gen)) {
                    return;
                }
                inner_->stop();
                innerStarted_ = false;
                ++count_;
                continue;
            }
            inner_->update(static_cast<float>((time - d * count_) / d));
            return;
        }
    }

  private:
    FiniteActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
    bool innerStarted_ = false;
};

// Has no duration, so it cannot be driven by a fraction as the other composites are; it steps the
// inner action with frame time and starts it anew when it is done.
class RepeatForever : public Action {
  public:
    explicit RepeatForever(FiniteActionPtr inner) : inner_(std::move(inner)) {}
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    void stop() override {
        inner_->stop();
        Action::stop();
    }
    void step(float dt) override {
        Node* target = target_;
        inner_->step(dt);
        // The inner step may have stopped this action or moved it to another node, and then
        // nothing may be restarted. A restart on the same node shows as an inner action that is
        // not done, as its first tick is still to come.
        if (target_ != target || !inner_->isDone()) {
            return;
        }
        // Restart, carrying the time the inner action ran over into its next round.
        const double d = inner_->getDuration();
        double over = inner_->getElapsed() - d;
        // When a long frame runs over by more than a round, whole rounds are dropped and not
        // played: 3.5 seconds into a 1 second action leaves 2.5 over, of which 0.5 is carried on.
        if (d > 0 && over > d) {
            over = std::fmod(over, d);
        }
        inner_->stop();
        inner_->startWithTarget(target_);
        // Without a duration there is one round per step, since carrying on at once would never
        // end. Otherwise step(0) uses up the first tick, which ignores its time; the step after it
        // then counts in full.
        if (d > 0) {
            inner_->step(0);
            if (target_ == target && over > kTimeEpsilon) {
                inner_->step(static_cast<float>(over));
            }
        }
    }
    bool isDone() const override { return false; }

  private:
    FiniteActionPtr inner_;
};

// Bends the time of the inner action, whose own clock is not used: it gets update() with the
// curved fraction. Around a 2 second sequence, a curve that gives 0.25 at t = 0.5 puts the
// sequence at 0.5 seconds.
class Ease : public FiniteTimeAction {
  public:
    Ease(FiniteActionPtr inner, std::function<float(float)> curve)
        : FiniteTimeAction(inner->getDuration()),
          inner_(std::move(inner)),
          curve_(std::move(curve)) {}
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    void stop() override {
        inner_->stop();
        FiniteTimeAction::stop();
    }
    // The end is pinned, so that an eased action ends exactly on its target.
    void update(float t) override { inner_->update(t >= 1.0f ? 1.0f : curve_(t)); }

  private:
    FiniteActionPtr inner_;
    std::function<float(float)> curve_;
};

// The composites use their parts without checking them, so nulls are taken out first. A list of
// nothing but nulls becomes an empty composite with zero duration.
std::vector<FiniteActionPtr> withoutNulls(std::vector<FiniteActionPtr> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return actions;
}

// A null action becomes an empty delay, so the result can be put into a composite or eased again.
FiniteActionPtr eased(FiniteActionPtr action, std::function<float(float)> curve) {
    if (!action) {
        return delayTime(0);
    }
    return std::make_shared<Ease>(std::move(action), std::move(curve));
}

}  // namespace

// ---- the base classes ----

void Action::startWithTarget(Node* target) {
    target_ = target;
}

void FiniteTimeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

// The first step after a start ignores dt and shows the beginning, so time from before the start
// is not counted. With a duration of 1 and steps of 0.5, t is 0, 0.5 and 1. The elapsed time is
// not cut at the duration, because RepeatForever reads the overrun from it.
void FiniteTimeAction::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    float t = 1.0f;
    // Skipping the division when done gives exactly 1 at the end and avoids dividing by a zero
    // duration.
    if (!isDone()) {
        t = static_cast<float>(std::min(1.0, elapsed_ / duration_));
    }
    update(t);
}

bool FiniteTimeAction::isDone() const {
    // The first tick must have passed, or an action without duration would count as done before
    // its single update.
    return !firstTick_ && elapsed_ >= double(duration_) - kTimeEpsilon;
}

// ---- factories ----

FiniteActionPtr moveTo(float duration, Vec2 to) {
    return std::make_shared<MoveTo>(duration, to);
}
FiniteActionPtr moveBy(float duration, Vec2 delta) {
    return std::make_shared<MoveBy>(duration, delta);
}
FiniteActionPtr scaleTo(float duration, float s) {
    return std::make_shared<ScaleTo>(duration, s, s);
}
FiniteActionPtr scaleTo(float duration, float sx, float sy) {
    return std::make_shared<ScaleTo>(duration, sx, sy);
}
FiniteActionPtr rotateTo(float duration, float degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}
// Fades from the opacity the node has at the start, not from 0; on an opaque node nothing changes.
FiniteActionPtr fadeIn(float duration) {
    return std::make_shared<FadeTo>(duration, 255);
}
FiniteActionPtr fadeOut(float duration) {
    return std::make_shared<FadeTo>(duration, 0);
}
FiniteActionPtr fadeTo(float duration, int opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}
FiniteActionPtr delayTime(float duration) {
    return std::make_shared<DelayTime>(duration);
}
FiniteActionPtr sequence(std::vector<FiniteActionPtr> actions) {
    return std::make_shared<Sequence>(withoutNulls(std::move(actions)));
}
FiniteActionPtr spawn(std::vector<FiniteActionPtr> actions) {
    return std::make_shared<Spawn>(withoutNulls(std::move(actions)));
}

FiniteActionPtr callFunc(std::function<void()> fn) {
    return std::make_shared<CallFunc>(std::move(fn));
}
FiniteActionPtr show() {
    return std::make_shared<SetVisible>(true);
}
FiniteActionPtr hide() {
    return std::make_shared<SetVisible>(false);
}
FiniteActionPtr removeSelf() {
    return std::make_shared<RemoveSelf>();
}

// Gives an ActionPtr, not a FiniteActionPtr, so an endless action cannot be put into a sequence or
// a repeat. Null gives null here, where repeat() gives an empty delay.
ActionPtr repeatForever(FiniteActionPtr action) {
    if (!action) {
        return nullptr;
    }
    return std::make_shared<RepeatForever>(std::move(action));
}
FiniteActionPtr repeat(FiniteActionPtr action, unsigned times) {
    if (!action) {
        return delayTime(0);
    }
    return std::make_shared<Repeat>(std::move(action), times);
}

// The rate is captured by value because the curve outlives this call.
FiniteActionPtr easeInOut(FiniteActionPtr action, float rate) {
    return eased(std::move(action), [rate](float t) { return ease::inOut(t, rate); });
}
FiniteActionPtr easeIn(FiniteActionPtr action, float rate) {
    return eased(std::move(action), [rate](float t) { return ease::in(t, rate); });
}
FiniteActionPtr easeOut(FiniteActionPtr action, float rate) {
    return eased(std::move(action), [rate](float t) { return ease::out(t, rate); });
}
FiniteActionPtr easeBounceIn(FiniteActionPtr action) {
    return eased(std::move(action), ease::bounceIn);
}
FiniteActionPtr easeBounceOut(FiniteActionPtr action) {
    return eased(std::move(action), ease::bounceOut);
}
FiniteActionPtr easeBounceInOut(FiniteActionPtr action) {
    return eased(std::move(action), ease::bounceInOut);
}
FiniteActionPtr easeElasticOut(FiniteActionPtr action, float period) {
    return eased(std::move(action), [period](float t) { return ease::elasticOut(t, period); });
}

}  // namespace mx
