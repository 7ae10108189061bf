// PlayBrush: playing the cleaning and the brushing-and-bleaching screens by touch.
// Finds their tools and targets in the running scene by their pictures, and queues
// the visits' play: on both, the brush over the teeth, the hose over the foam and the
// suction over the water; on the first visit the dirt remover over each green spot
// before that, and after it the bleaching machine's light over the mouth and the
// touch that leads on.
#pragma once

#include "harness/PlayPlan.h"

namespace molarix::play {

// The brushing tools and their targets.
struct BrushingScene {
    mx::Node* character = nullptr;
    mx::Node* mouth = nullptr;
    mx::Node* brush = nullptr;
    mx::Node* hose = nullptr;
    mx::Node* suction = nullptr;
    mx::Node* foam = nullptr;
    mx::Node* drool = nullptr;

    Nodes tools() const { return {brush, hose, suction}; }
    Nodes toolsBut(const mx::Node* tool) const { return allBut(tools(), tool); }
    mx::Vec2 mouthTarget() const;
    bool complete() const;
};
// The tools found once each by their tray pictures, beside the given portrait.
BrushingScene findBrushing(mx::Node* character, mx::Node* mouth);
// The cleaning screen as it stands when it is built.
BrushingScene findCleaning();

// The brushing-and-bleaching screen: the brushing tools, the dirt remover with the
// green spots on the mouth, and the bleaching machine with its light.
struct BleachingScene {
    BrushingScene brushing;
    mx::Node* remover = nullptr;
    mx::Node* machine = nullptr;
    mx::Node* light = nullptr;
    Nodes dirtSpots;
    bool complete() const;
};
// The screen as it stands when it is built.
BleachingScene findBleaching();

// Moves of the brush over the teeth and of the hose over the foam until each is done.
inline constexpr int kBrushMoves = 200;
inline constexpr int kRinseMoves = 67;

// The brush, the hose and the suction, each once the tools (and `alsoStill`) stand
// still and the screen takes touches.
void planBrushRinseAndDry(Plan& plan, const BrushingScene& s, const Nodes& alsoStill = {});
// The cleaning visit; the screen then goes on by itself.
void planCleaning(Plan& plan, const BrushingScene& s);
// The first visit's brushing: scraping, brushing, rinsing, drying, bleaching and the
// touch on the white teeth that leads on.
void planBleaching(Plan& plan, const BleachingScene& s);

}  // namespace molarix::play
