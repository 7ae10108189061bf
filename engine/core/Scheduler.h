// Scheduler: the timers of every node and the actions they run, stepped once per
// frame by the director (timers first, then actions).
//
// One timer per (node, key); scheduling a key again only changes its interval. A
// timer fires as many times as its interval fits into the elapsed time. A timer
// or action of a node that is not active (not in the running scene, or paused)
// does not advance. Entries of destroyed nodes are dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Action.h"

namespace mx {

class Node;

class Scheduler {
  public:
    Scheduler();
    void schedule(Node* target, std::string_view key, std::function<void(float)> fn, float interval,
                  unsigned repeat, float delay);
    // The same with a call-back that takes no time; it is stored as it is, so a small
    // lambda re-armed again and again allocates nothing.
    void schedule(Node* target, std::string_view key, std::function<void()> fn, float interval,
                  unsigned repeat, float delay);
    void unschedule(const Node* target, std::string_view key);
    void unscheduleAll(const Node* target);
    bool isScheduled(const Node* target, std::string_view key) const;
    size_t timerCount() const { return timers_.size(); }

    void addAction(Node* target, ActionPtr action);
    void removeAction(const Node* target, const Action* action);
    void removeAllActions(const Node* target);
    size_t actionCount(const Node* target) const;

    // Runs due timers, then steps actions.
    void update(float dt);

  private:
    struct Timer {
        std::weak_ptr<Node> target;
        const Node* key_target;
        std::string key;
        std::function<void(float)> fn;
        std::function<void()> plain;  // instead of fn
        void fire(float dt) {
            if (fn) {
                fn(dt);
            } else {
                plain();
            }
        }
        double interval;
        double delay;
        unsigned repeat;
        unsigned executed = 0;
        double elapsed = 0;
        bool useDelay;
        bool cancelled = false;
    };
    struct Running {
        std::weak_ptr<Node> target;
        const Node* key_target;
        ActionPtr action;
        bool started = false;
        bool cancelled = false;
    };
    // The timer of (target, key), rearmed at a new interval, or a fresh one.
    Timer* arm(Node* target, std::string_view key, float interval, unsigned repeat, float delay);
    void updateTimers(float dt);
    void updateActions(float dt);
    void compact();
    // Fires `timer` as often as the time it has gathered allows.
    void advance(Timer& timer, Node& node, float dt);
    template <class Entry>
    static std::shared_ptr<Entry> reuse(std::vector<std::shared_ptr<Entry>>& pool) {
        if (pool.empty()) {
            return std::make_shared<Entry>();
        }
        std::shared_ptr<Entry> e = std::move(pool.back());
        pool.pop_back();
        return e;
    }
    static constexpr size_t kPoolLimit = 64;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Running>> actions_;
    // Finished entries, kept for reuse.
    std::vector<std::shared_ptr<Timer>> timerPool_;
    std::vector<std::shared_ptr<Running>> actionPool_;
    // While update runs, removed entries are only marked and dropped at its end.
    bool updating_ = false;
};

}  // namespace mx
