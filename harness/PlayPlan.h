// PlayPlan: a screen's play as a queue of small steps, the way both the autoplay bot
// and the tests play the treatment screens. Each frame runs the current step once; a
// step says when it is done, and the next one starts on the next frame. A step sends
// at most one touch and runs no frame itself.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "harness/Playthrough.h"

namespace molarix::play {

// These tools stand still in view and the screen takes touches.
bool ready(const Nodes& tools);

class Plan {
  public:
    using Step = std::function<bool()>;

    // Steps queued from now on are labelled `what` (for messages).
    void doing(std::string what) { label_ = std::move(what); }
    void then(Step step);
    // A step that only waits; `done` is asked once per frame.
    void waitUntil(std::function<bool()> done) { then(std::move(done)); }
    // Runs the current step once; false when no step is left.
    bool run();
    bool empty() const { return steps_.empty(); }
    // The current step's label.
    std::string current() const;

    // Touches the tool at a free spot off `others`, leads it to the calibration point
    // and learns how it follows the finger; the finger stays down. `tip` defaults to the
    // tool's hidden hit sprite.
    Finger& pickUp(mx::Node* tool, mx::Node* tip, Nodes others);
    // `moves` moves that put the finger's tip on `target` (asked at the first move), a
    // little back and forth.
    void moveOver(Finger& finger, std::function<mx::Vec2()> target, int moves);
    void letGo(Finger& finger);
    // Picks the tool up, moves over the target, lets go.
    void useTool(mx::Node* tool, mx::Node* tip, Nodes others, std::function<mx::Vec2()> target,
                 int moves);
    // A touch began and ended on the centre of whatever `node` gives, two frames.
    void tap(std::function<const mx::Node*()> node);

  private:
    struct Labelled {
        std::string what;
        Step step;
    };
    std::deque<Labelled> steps_;
    std::string label_;
    std::deque<Finger> fingers_;  // steps hold references: a deque keeps them in place
};

}  // namespace molarix::play
