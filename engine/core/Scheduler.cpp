// The scheduler: timers and running actions of every node, stepped once a frame.
//
// Entries are held by shared_ptr and removed by marking them cancelled; the lists
// are compacted at the end of a frame, so call-backs may add and remove entries
// (their own included) while the lists are being walked.
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <utility>

#include "engine/core/Node.h"

namespace mx {

namespace {

// Frame times are floats; this absorbs their rounding, so that 30 frames of 1/60 s
// reach a 0.5 s timer on the 30th frame.
constexpr double kTimeEpsilon = 1e-6;

template <class Entry>
bool belongsTo(const Entry& e, const Node* target) {
    return !e.cancelled && e.key_target == target && !e.target.expired();
}

}  // namespace

Scheduler::Timer* Scheduler::arm(Node* target, std::string_view key, float interval,
                                 unsigned repeat, float delay) {
    interval = std::max(interval, 0.0f);
    for (const auto& t : timers_) {
        if (belongsTo(*t, target) && t->key == key) {
            t->interval = interval;
            return nullptr;
        }
    }
    std::shared_ptr<Timer> timer = reuse(timerPool_);
    timer->target = target->weak_from_this();
    timer->key_target = target;
    timer->key = key;
    timer->interval = interval;
    timer->delay = std::max(delay, 0.0f);
    timer->repeat = repeat;
    timer->useDelay = delay > 0;
    timer->executed = 0;
    timer->elapsed = 0;
    timer->cancelled = false;
    timers_.push_back(std::move(timer));
    return timers_.back().get();
}

void Scheduler::schedule(Node* target, std::string_view key, std::function<void(float)> fn,
                         float interval, unsigned repeat, float delay) {
    if (target == nullptr || !fn) {
        return;
    }
    if (Timer* t = arm(target, key, interval, repeat, delay)) {
        t->fn = std::move(fn);
    }
}

void Scheduler::schedule(Node* target, std::string_view key, std::function<void()> fn,
                         float interval, unsigned repeat, float delay) {
    if (target == nullptr || !fn) {
        return;
    }
    if (Timer* t = arm(target, key, interval, repeat, delay)) {
        t->plain = std::move(fn);
    }
}

void Scheduler::unschedule(const Node* target, std::string_view key) {
    for (const auto& t : timers_) {
        if (belongsTo(*t, target) && t->key == key) {
            t->cancelled = true;
        }
    }
    if (!updating_) {
        compact();
    }
}

void Scheduler::unscheduleAll(const Node* target) {
    for (const auto& t : timers_) {
        if (t->key_target == target) {
            t->cancelled = true;
        }
    }
    if (!updating_) {
        compact();
    }
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const std::shared_ptr<Timer>& t) {
        return belongsTo(*t, target) && t->key == key;
    });
}

void Scheduler::addAction(Node* target, ActionPtr action) {
    if (target == nullptr || !action) {
        return;
    }
    if (target->weak_from_this().expired()) {
        return;  // only nodes owned by a shared_ptr can run actions
    }
    std::shared_ptr<Running> entry = reuse(actionPool_);
    entry->target = target->weak_from_this();
    entry->started = false;
    entry->cancelled = false;
    entry->key_target = target;
    entry->action = std::move(action);
    entry->action->startWithTarget(target);
    entry->started = true;
    actions_.push_back(std::move(entry));
}

void Scheduler::removeAction(const Node* target, const Action* action) {
    for (const auto& r : actions_) {
        if (belongsTo(*r, target) && r->action.get() == action) {
            r->cancelled = true;
            r->action->stop();
        }
    }
    if (!updating_) {
        compact();
    }
}

void Scheduler::removeAllActions(const Node* target) {
    for (const auto& r : actions_) {
        if (!r->cancelled && r->key_target == target) {
            r->cancelled = true;
            r->action->stop();
        }
    }
    if (!updating_) {
        compact();
    }
}

size_t Scheduler::actionCount(const Node* target) const {
    return static_cast<size_t>(
        std::count_if(actions_.begin(), actions_.end(), [&](const std::shared_ptr<Running>& r) {
            return belongsTo(*r, target) && !r->action->isDone();
        }));
}

void Scheduler::update(float dt) {
    const bool outer = !updating_;
    updating_ = true;
    updateTimers(dt);
    updateActions(dt);
    if (outer) {
        updating_ = false;
        compact();
    }
}

void Scheduler::updateTimers(float dt) {
    // Timers added while this runs start counting next frame.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Timer> timer = timers_[i];
        if (timer->cancelled) {
            continue;
        }
        std::shared_ptr<Node> node = timer->target.lock();
        if (!node) {
            timer->cancelled = true;
            continue;
        }
        if (node->isActive()) {
            advance(*timer, *node, dt);
        }
    }
}

void Scheduler::advance(Timer& timer, Node& node, float dt) {
    // Counts a run; a timer with a finite repeat is gone once its last run starts, so
    // that its call-back may schedule the same key afresh.
    auto countRun = [&timer] {
        ++timer.executed;
        if (timer.repeat != kRepeatForever && timer.executed > timer.repeat) {
            timer.cancelled = true;
        }
    };
    timer.elapsed += dt;
    if (timer.useDelay) {
        if (timer.elapsed + kTimeEpsilon < timer.delay) {
            return;
        }
        timer.elapsed = std::max(0.0, timer.elapsed - timer.delay);
        timer.useDelay = false;
        countRun();
        timer.fire(static_cast<float>(timer.delay));
        return;
    }
    if (timer.interval <= 0) {
        const double elapsed = timer.elapsed;
        timer.elapsed = 0;
        countRun();
        timer.fire(static_cast<float>(elapsed));
        return;
    }
    // As many runs as the interval fits into the gathered time.
    while (!timer.cancelled && timer.interval > 0 &&
           timer.elapsed + kTimeEpsilon >= timer.interval) {
        timer.elapsed = std::max(0.0, timer.elapsed - timer.interval);
        countRun();
        timer.fire(static_cast<float>(timer.interval));
        if (!node.isActive()) {
            break;
        }
    }
}

void Scheduler::updateActions(float dt) {
    // Actions run while this runs take their first step next frame.
    const size_t count = actions_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Running> entry = actions_[i];
        if (entry->cancelled) {
            continue;
        }
        // Locked for the step: a call-back may remove the node from its parent.
        std::shared_ptr<Node> node = entry->target.lock();
        if (!node) {
            entry->cancelled = true;
            continue;
        }
        if (!node->isActive()) {
            continue;
        }
        ActionPtr action = entry->action;
        action->step(dt);
        if (!entry->cancelled && action->isDone()) {
            entry->cancelled = true;
            action->stop();
        }
    }
}

namespace {

// Moves the finished entries of `list` into `pool` (while it has room), cleared, so
// that timers and actions armed again and again reuse them instead of allocating.
template <class Entry, class Reset>
void compactInto(std::vector<std::shared_ptr<Entry>>& list,
                 std::vector<std::shared_ptr<Entry>>& pool, size_t poolLimit, Reset reset) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<Entry>& e = list[i];
        if (!e->cancelled && !e->target.expired()) {
            if (kept != i) {
                list[kept] = std::move(e);
            }
            ++kept;
        } else if (e.use_count() == 1 && pool.size() < poolLimit) {
            reset(*e);
            pool.push_back(std::move(e));
        }
    }
    list.resize(kept);
}

}  // namespace

Scheduler::Scheduler() {
    timerPool_.reserve(kPoolLimit);
    actionPool_.reserve(kPoolLimit);
}

void Scheduler::compact() {
    compactInto(timers_, timerPool_, kPoolLimit, [](Timer& t) {
        t.target.reset();
        t.fn = nullptr;
        t.plain = nullptr;
    });
    compactInto(actions_, actionPool_, kPoolLimit, [](Running& r) {
        r.target.reset();
        r.action.reset();
    });
}

}  // namespace mx
