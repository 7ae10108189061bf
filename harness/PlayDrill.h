// PlayDrill: playing the drilling screen by touch. Finds its tools and spots in the
// running scene by their pictures, and queues the visit's play: the drill over the
// three cavities, the injection over each swollen spot (it then works on its own),
// the laser held on each green spot, and the forward button.
#pragma once

#include <vector>

#include "harness/PlayPlan.h"

namespace molarix::play {

struct DrillingScene {
    mx::Node* character = nullptr;
    mx::Node* mouth = nullptr;
    mx::Node* drill = nullptr;
    mx::Node* injection = nullptr;
    mx::Node* laser = nullptr;
    std::vector<mx::Node*> drillSpots;
    std::vector<mx::Node*> injectionSpots;
    std::vector<mx::Node*> laserSpots;

    Nodes tools() const { return {drill, injection, laser}; }
    Nodes toolsBut(const mx::Node* tool) const { return allBut(tools(), tool); }
    bool complete() const;
};

// The screen as it stands when it is built (the tools with their tray pictures).
DrillingScene findDrilling();

// Moves of the laser on a green spot until it is burnt away.
inline constexpr int kLaserMoves = 21;

// The whole visit, to the press of the forward button.
void planDrilling(Plan& plan, const DrillingScene& s);

// The steps of each tool, for plays that stop on the way: each waits until the tool
// can be used, picks it up, lets the zoom settle, works and lets go.
void planDrill(Plan& plan, const DrillingScene& s);
void planInjection(Plan& plan, const DrillingScene& s, const mx::Node* spot);
void planLaser(Plan& plan, const DrillingScene& s, const std::vector<const mx::Node*>& spots,
               int moves);
void planForward(Plan& plan);

}  // namespace molarix::play
