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
#include <vector>

#include "engine/core/Action.h"

namespace mx {

class Node;

class Scheduler {
  public:
    void schedule(Node* target, const std::string& key, std::function<void(float)> fn,
                  float interval, unsigned repeat, float delay);
    void unschedule(const Node* target, const std::string& key);
    void unscheduleAll(const Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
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
    void updateTimers(float dt);
    void updateActions(float dt);
    void compact();
    // Fires `timer` as often as the time it has gathered allows.
    void advance(Timer& timer, Node& node, float dt);
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Running>> actions_;
    // While update runs, removed entries are only marked and dropped at its end.
    bool updating_ = false;
};

}  // namespace mx
