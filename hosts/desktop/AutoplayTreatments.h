// The bot's players for the treatment screens: each plays its visit through with the
// harness's play of that screen (a queue of small steps, or the braces' touch bot),
// one touch per frame, finding tools and targets in the tree.
#pragma once

#include <memory>
#include <string>

#include "hosts/desktop/Autoplay.h"

namespace molarix {

// The cleaning visit: 200 brushing moves over the teeth, 67 rinsing moves over the
// foam, the suction over the water; each tool given time to come home.
std::unique_ptr<ScreenPlayer> makeCleaningPlayer();
// The first visit: the remover over the four dirt spots, the brushing as on the
// cleaning visit, the bleaching machine over the mouth, and a touch to leave.
std::unique_ptr<ScreenPlayer> makeBrushingPlayer();
// The drilling visit: the drill over the three cavities, the injection over each
// swollen spot, the laser on each green spot, and the forward button.
std::unique_ptr<ScreenPlayer> makeDrillingPlayer();
// The braces, played by the braces screen's own touch bot.
std::unique_ptr<ScreenPlayer> makeBracesPlayer();

// A screen's touch bot from the harness as a player: `Bot` has `step()`, one frame's
// play, and `holding()`, what it is doing.
template <class Bot>
class BotPlayer final : public ScreenPlayer {
  public:
    void step(double) override { bot_.step(); }
    std::string doing() const override { return bot_.holding(); }

  private:
    Bot bot_;
};

}  // namespace molarix
