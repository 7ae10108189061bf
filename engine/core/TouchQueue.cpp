#include "engine/core/TouchQueue.h"

#include <algorithm>

namespace mx {

int TouchQueue::idOf(PointerId pointer) const {
    auto it = std::find_if(down_.begin(), down_.end(),
                           [&](const Down& d) { return d.pointer == pointer; });
    return it == down_.end() ? -1 : it->id;
}

int TouchQueue::lowestFreeId() const {
    int id = 0;
    while (std::any_of(down_.begin(), down_.end(), [&](const Down& d) { return d.id == id; })) {
        ++id;
    }
    return id;
}

void TouchQueue::push(TouchPhase phase, PointerId pointer, Vec2 view) {
    int id = idOf(pointer);
    if (phase == TouchPhase::Began) {
        if (id < 0) {
            id = lowestFreeId();
            down_.push_back({pointer, id});
        }
        queue_.push_back({phase, {id, view}, {}});
        return;
    }
    if (id < 0) {
        return;
    }
    if (phase == TouchPhase::Moved) {
        // The touch's latest event still waiting is a move, with nothing else queued
        // after it: it takes the newer position.
        auto last = std::find_if(queue_.rbegin(), queue_.rend(),
                                 [&](const QueuedTouch& q) { return q.other || q.touch.id == id; });
        if (last != queue_.rend() && !last->other && last->phase == TouchPhase::Moved) {
            last->touch.view = view;
            return;
        }
    } else {
        down_.erase(std::find_if(down_.begin(), down_.end(),
                                 [&](const Down& d) { return d.pointer == pointer; }));
    }
    queue_.push_back({phase, {id, view}, {}});
}

void TouchQueue::push(std::function<void()> other) {
    if (other) {
        queue_.push_back({TouchPhase::Began, {}, std::move(other)});
    }
}

void TouchQueue::drain(const Deliver& deliver) {
    // A delivery may push more input (it never does today); that waits for the next frame.
    std::vector<QueuedTouch> due;
    due.swap(queue_);
    for (const QueuedTouch& q : due) {
        if (q.other) {
            q.other();
        } else {
            deliver(q.phase, q.touch);
        }
    }
}

void TouchQueue::clear() {
    queue_.clear();
    down_.clear();
}

}  // namespace mx
