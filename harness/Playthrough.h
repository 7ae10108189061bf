// Playthrough: what playing the treatment screens by touch needs to know of the
// running scene. Which node shows a picture, a tool's hidden tip, a free spot to
// grab a tool by, where a target lies, and the touch point that puts a tool's tip
// on it. The tests and the autoplay bot both play with it; it only reads the tree
// and sends touches, it never runs a frame and checks nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"

namespace molarix::play {

using Nodes = std::vector<const mx::Node*>;

// Every node of `nodes` but `one`: the other tools, to grab one off them.
Nodes allBut(const Nodes& nodes, const mx::Node* one);

// A touch at a point of the screen (origin lower left), sent the way a host sends it.
void touchAt(mx::TouchPhase phase, mx::Vec2 screenPoint, int id = 0);

// Visits every node of the running scene, in tree order.
void forEachNode(const std::function<void(mx::Node*)>& visit);
// Nodes of the running scene showing `file`: sprites by their picture, buttons by
// their normal picture (a button's own picture sprites count as the button).
std::vector<mx::Node*> findShowing(const std::string& file);
// The one node showing `file`; null when there is none or more than one.
mx::Node* onlyShowing(const std::string& file);
// The first child of `node` showing `file`, or whose picture starts with `prefix`.
mx::Node* childShowing(const mx::Node* node, const std::string& file);
mx::Node* childShowingPrefix(const mx::Node* node, const std::string& prefix);
// The hidden hit sprite of a tool.
mx::Node* tipOf(const mx::Node* tool);

// The running screen layer (the scene's first child) takes touches.
bool screenTakesTouches();
// Every node is shown and runs no action: tools that have arrived and stand still.
bool shownAndStill(const std::vector<const mx::Node*>& nodes);

// A point on `tool` inside the window and off the other shown tools, nearest the
// tool's centre; none when every spot is covered.
std::optional<mx::Vec2> grabPoint(const mx::Node* tool, const std::vector<const mx::Node*>& others);
// The centre of rectangle A of (parent, child): where a tip must go to overlap it.
mx::Vec2 rectangleACentre(const mx::Node* parent, const mx::Node* child);
// The centre of a node's box (in its parent's space, the screen's for tools).
mx::Vec2 boxCentre(const mx::Node* node);
// A node's box on the screen (origin lower left), through all its parents.
mx::Rect screenBox(const mx::Node* node);
// Where a finger first leads a tool to learn how it follows: the lower left of the
// window, where every tool follows the finger.
mx::Vec2 calibrationPoint();
// The `i`-th move of a scrubbing finger over `at`: a little back and forth.
mx::Vec2 scrub(mx::Vec2 at, int i);

// The patient's portrait ("character-N.png") and its mouth ("mouth-…").
struct Portrait {
    mx::Node* character = nullptr;
    mx::Node* mouth = nullptr;
};
Portrait findPortrait();

// A finger that holds one tool. Each call sends at most one touch and runs no frame:
// the caller lets the game see each touch before the next.
class Finger {
  public:
    // `tip` defaults to the tool's hidden hit sprite.
    explicit Finger(mx::Node* tool = nullptr, mx::Node* tip = nullptr);
    // Touches the tool at a free spot off `others`, or at its centre when there is
    // none; returns whether a free spot was found. The touch stays down.
    bool grab(const std::vector<const mx::Node*>& others = {});
    // One move; where the tool then stands tells how it follows the finger.
    void moveTo(mx::Vec2 point);
    // After a move the game has seen: learns the tool's offset from the finger.
    void learnFollow();
    // The touch point that puts the tip's rectangle A (or, for a tool without a tip,
    // the middle of its box) centred on `target`.
    mx::Vec2 aim(mx::Vec2 target) const;
    void lift();
    mx::Vec2 last() const { return last_; }
    mx::Node* tool() const { return tool_; }

  private:
    mx::Node* tool_;
    mx::Node* tip_;
    mx::Vec2 follow_;  // tool position minus touch point
    mx::Vec2 last_;
};

}  // namespace molarix::play
