/*
 * Builds the touch play of a screen out of small closures kept in a first-in, first-out queue. The
 * helpers only queue their steps; no touch is sent until run() reaches them, so state that must
 * outlive a helper call sits in the plan's fingers or in shared pointers held by the steps. A step
 * that returns false stays in front and is asked again at the next run().
 */
#include "harness/PlayPlan.h"

#include <memory>

namespace molarix::play {

bool ready(const Nodes& tools) {
    return shownAndStill(tools) && screenTakesTouches();
}

void Plan::then(Step step) {
    steps_.push_back({label_, std::move(step)});
}

std::string Plan::current() const {
    return steps_.empty() ? "nothing left to do" : steps_.front().what;
}

bool Plan::run() {
    if (steps_.empty()) {
        return false;
    }
    // The step may queue more steps: take it out of the queue only once it is done.
    if (steps_.front().step()) {
        steps_.pop_front();
    }
    return true;
}

// Grab, move and learning are separate steps so that the game can act on each touch before the
// tool's position is read.
Finger& Plan::pickUp(mx::Node* tool, mx::Node* tip, Nodes others) {
    Finger& finger = fingers_.emplace_back(tool, tip);
    then([&finger, others] {
        finger.grab(others);
        return true;
    });
    then([&finger] {
        finger.moveTo(calibrationPoint());
        return true;
    });
    then([&finger] {
        finger.learnFollow();
        return true;
    });
    return finger;
}

void Plan::moveOver(Finger& finger, std::function<mx::Vec2()> target, int moves) {
    auto done = std::make_shared<int>(0);
    auto at = std::make_shared<mx::Vec2>();
    then([&finger, target = std::move(target), moves, done, at] {
        if (*done == 0) {
            *at = finger.aim(target());
        }
        finger.moveTo(scrub(*at, *done));
        // A count of 3 sends moves 0, 1 and 2; a count of zero still sends one.
        return ++*done >= moves;
    });
}

void Plan::letGo(Finger& finger) {
    then([&finger] {
        finger.lift();
        return true;
    });
}

void Plan::useTool(mx::Node* tool, mx::Node* tip, Nodes others, std::function<mx::Vec2()> target,
                   int moves) {
    Finger& finger = pickUp(tool, tip, std::move(others));
    moveOver(finger, std::move(target), moves);
    letGo(finger);
}

void Plan::tap(std::function<const mx::Node*()> node) {
    auto at = std::make_shared<mx::Vec2>();
    // A null node keeps this step waiting. The point is stored so that the release lands where the
    // touch began, even if the node has moved since.
    then([node, at] {
        const mx::Node* n = node();
        if (!n) {
            return false;
        }
        const mx::Size size = n->getContentSize();
        *at = n->convertToWorldSpace({size.width / 2, size.height / 2});
        touchAt(mx::TouchPhase::Began, *at);
        return true;
    });
    then([at] {
        touchAt(mx::TouchPhase::Ended, *at);
        return true;
    });
}

}  // namespace molarix::play
