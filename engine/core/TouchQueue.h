// TouchQueue: raw pointer input turned into touches the way a phone's touch system
// delivers them. A host pushes every pointer event as it arrives and drains the
// queue once a frame: a finger's moves are coalesced to its latest position, began
// and ended are never dropped or reordered, and every pointer that is down (the
// mouse, each finger of each touch device) carries a small touch id of its own, the
// lowest one free, as phones number their touches. Input that is not a touch (a key,
// the app going to the background) waits in the same queue, so that everything
// reaches the game in the order it happened.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Director.h"

namespace mx {

// A pointer as the host's input system names it: a device and a finger on it.
struct PointerId {
    int64_t device = 0;
    int64_t finger = 0;
    bool operator==(const PointerId&) const = default;
};

struct QueuedTouch {
    TouchPhase phase = TouchPhase::Began;
    TouchInput touch;
    std::function<void()> other;  // set for input that is not a touch
};

class TouchQueue {
  public:
    using Deliver = std::function<void(TouchPhase, const TouchInput&)>;

    // `view` in view coordinates. A move or an end of a pointer that is not down is
    // dropped; a began of a pointer already down (its end was lost) keeps its id.
    void push(TouchPhase phase, PointerId pointer, Vec2 view);
    // Input that is not a touch, run by `drain` between the touches queued before and
    // after it; no move is coalesced across it.
    void push(std::function<void()> other);
    // Hands every queued touch to `deliver` and runs the other input, in order, and
    // empties the queue.
    void drain(const Deliver& deliver);
    // Empties the queue and forgets every pointer (the touches go nowhere).
    void clear();
    size_t pending() const { return queue_.size(); }
    bool anyDown() const { return !down_.empty(); }

  private:
    struct Down {
        PointerId pointer;
        int id = 0;
    };
    int idOf(PointerId pointer) const;  // -1 when the pointer is not down
    int lowestFreeId() const;

    std::vector<Down> down_;
    std::vector<QueuedTouch> queue_;
};

}  // namespace mx
