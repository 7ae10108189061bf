// PlayWire: playing the braces screen by touch, for the tests and the autoplay bot.
// The items are found in the running scene by their pictures; the bot looks at the
// tree before each touch and does what the screen offers: the clips to their fitted
// places in the corners, the glue tube, hook tool and weld tool over every tooth
// mark still bare, the upper and the lower wire onto their glue, and the forward
// button. It sends at most one touch per call, and none while the screen takes no
// touches (after each hook and holder, while an item goes home).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/core/Node.h"
#include "harness/Playthrough.h"

namespace molarix::play {

struct WireScene {
    std::array<mx::Node*, 4> clips{};
    std::array<mx::Node*, 4> fitted{};
    mx::Node* glueTool = nullptr;
    mx::Node* hookTool = nullptr;
    mx::Node* weldTool = nullptr;
    mx::Node* upperWire = nullptr;
    mx::Node* lowerWire = nullptr;
    mx::Node* forward = nullptr;
    // The tooth marks in the order the screen numbers the slots; a mark still at the
    // origin has no tooth on this mouth.
    std::vector<mx::Node*> glue;
    std::vector<mx::Node*> hooks;
    std::vector<mx::Node*> holders;

    // The items a finger picks up: the clips, the three tools and the wires.
    Nodes tools() const;
    Nodes toolsBut(const mx::Node* tool) const { return allBut(tools(), tool); }
    bool complete() const;
};
// The braces screen's items in the running scene.
WireScene findWire();

// A mark that sits on a tooth of this mouth.
bool onATooth(const mx::Node* mark);
// Whether a wire lies on the glue it is laid by (slot 0 for the upper, 6 for the lower).
bool wireLaid(const WireScene& s, const mx::Node* wire);

class WireBot {
  public:
    // One frame's play: at most one touch; returns whether it sent one.
    bool step();
    // Where the bot's finger is down (screen coordinates), if it is.
    std::optional<mx::Vec2> fingerAt() const;
    // What the bot is holding, for messages: "a clip", "the glue tube", ...
    const char* holding() const;
    // No finger is down.
    bool idle() const { return !job_ && !tapping_; }

  private:
    enum class Item { Clip, Glue, Hook, Weld, UpperWire, LowerWire };
    struct Job {
        Item item;
        int clip = 0;
        Finger finger;
        int moves = 0;
        int sameTarget = 0;
        std::optional<mx::Vec2> lastTarget;
    };
    // Grabs the item; returns true (a touch was sent).
    bool startJob(Item item, int clip = 0);
    // Where the held item must go next; none when its work is done.
    std::optional<mx::Vec2> nextTarget(const Job& job) const;
    mx::Node* nodeOf(Item item, int clip) const;
    bool workJob();

    bool found_ = false;
    WireScene scene_;
    std::optional<Job> job_;
    std::optional<mx::Vec2> tapping_;  // a tap's touch is down here
};

}  // namespace molarix::play
