// Playing the treatment screens by touch in the tests: opening a screen for a patient,
// and a hand that holds a tool and aims its hidden tip at a target, whatever the
// pictures' sizes, running a frame after each touch. The finding and aiming are the
// harness's playthrough pieces; these add the tests' checks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/services/Store.h"
#include "harness/Harness.h"
#include "harness/PlayBrush.h"
#include "harness/PlayPlan.h"
#include "harness/Playthrough.h"

namespace molarix::testing {

// Stores the patient and the stage, and runs the screen at once; returns it running.
template <class T>
T* openScreen(Harness& h, int patient = 1, int stage = 1) {
    mx::Store& store = h.director().store();
    store.setInt("characerSelect", patient);
    store.setInt(patient == 2 ? "mouthNumber2" : "mouthNumber", stage);
    mx::Director::get().replaceScene(T::scene());
    h.stepFrames(1);
    return h.screen<T>();
}

// Stores the patient and the stage, and opens the screen by its id; returns it running.
template <class T>
T* openScreen(Harness& h, ScreenId id, int patient = 1, int stage = 1) {
    mx::Store& store = h.director().store();
    store.setInt("characerSelect", patient);
    store.setInt(patient == 2 ? "mouthNumber2" : "mouthNumber", stage);
    h.open(id);
    h.stepFrames(1);
    return h.screen<T>();
}

// Runs the plan one step a frame until it is done or `seconds` have passed; whether it
// finished.
bool runPlan(Harness& h, play::Plan& plan, double seconds = 30.0);

// A touch at a point of the screen (origin lower left).
void touchAt(Harness& h, mx::TouchPhase phase, mx::Vec2 screenPoint);
// The first child of `node` showing `file`, or null.
mx::Node* childShowing(const mx::Node* node, const std::string& file);
// The hidden hit sprite of a tool.
mx::Node* tipOf(const mx::Node* tool);
// A point on `tool` inside the window and off the other shown tools; the tool's
// centre when it has none (the test then fails on what follows).
mx::Vec2 grabPoint(const mx::Node* tool, const std::vector<const mx::Node*>& others);
// The centre of rectangle A of (parent, child): where a tip must go to overlap it.
mx::Vec2 rectangleACentre(const mx::Node* parent, const mx::Node* child);
// The centre of a node's box (in its parent's space, the screen's for tools).
mx::Vec2 boxCentre(const mx::Node* node);
// Effect events of a sound since launch.
int effectCount(const Harness& h, const std::string& file);
// The store's values but those the title screen writes for itself.
std::map<std::string, std::string> visitState(const mx::Store& store);

// The brushing tools and their targets, found in the tree.
using play::BrushingScene;
// The brushing tools beside the portrait showing these pictures; each must be found once.
BrushingScene findBrushing(Harness& h, const std::string& characterFile,
                           const std::string& mouthFile);
// Brushes, rinses and dries by touch: 200 brushing moves, 67 rinsing moves, the
// suction over the water; each tool lifted and given time to come home.
void brushRinseAndDry(Harness& h, const BrushingScene& s);
// The seconds a tool needs to come home and touch to come back, with a margin.
inline constexpr double kSettle = 1.2;

// Presses the back key: "finishFlurry" with `finishName`, a fade of 1.0 s to the
// title screen, nothing stored, and the next treatment screen never shows.
void expectBackKeyLeavesForTheTitle(Harness& h, const std::string& finishName,
                                    const std::string& nextScreen = "DrillBrace");

// A finger that holds one tool.
class Hand {
  public:
    // `tip` defaults to the tool's hidden hit sprite.
    Hand(Harness& h, mx::Node* tool, mx::Node* tip = nullptr);
    // Touches the tool (at a point off `others`); the touch stays down.
    void grab(const std::vector<const mx::Node*>& others = {});
    // One move to the lower left of the window, to learn where the tool stands
    // relative to the finger.
    void calibrate();
    // The touch point that puts the tip's rectangle A centred on `target`.
    mx::Vec2 aim(mx::Vec2 target) const;
    // `moves` touch moves over the target, one frame apart.
    void moveOver(mx::Vec2 target, int moves);
    // One move to a screen point, then a frame.
    void moveTo(mx::Vec2 point);
    // One move over the target, without running a frame after it: what the move
    // started can be seen before the next frame ends it.
    void touchOver(mx::Vec2 target);
    void lift();
    mx::Vec2 last() const { return finger_.last(); }

  private:
    Harness& h_;
    play::Finger finger_;
};

}  // namespace molarix::testing
