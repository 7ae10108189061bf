// A game run in-process for the benchmarks: the harness, and the autoplay bot
// playing it, screen by screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "harness/Harness.h"
#include "hosts/desktop/Autoplay.h"

namespace bench {

struct Played {
    std::unique_ptr<molarix::Harness> harness;
    std::unique_ptr<molarix::Autoplay> bot;
};

// The built content, drawn through SDL offscreen or headless, no event history.
molarix::HarnessOptions gameOptions(bool drawn);
// A launched game on the built content, drawn through SDL offscreen or headless.
Played startGame(bool drawn);
// One frame: the game's and the bot's; `onScene` hears each screen change. Returns the
// seconds the game's frame took (the touches the bot gives are taken in by the next
// one; the bot's own looking and planning is a player's, not the game's).
double playFrame(Played& p, const std::function<void(const std::string&)>& onScene = {});

}  // namespace bench
