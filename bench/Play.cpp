/*
 * Sets up a game with a quiet bot at the controls and moves both on by one frame at a time, for
 * the benchmarks that need real play.
 */
#include "bench/Play.h"

#include "bench/Measure.h"

namespace bench {

molarix::HarnessOptions gameOptions(bool drawn) {
    molarix::HarnessOptions o;
    o.contentDir = contentDir();
    o.sdlRenderer = drawn;
    o.historyLimit = 0;
    return o;
}

Played startGame(bool drawn) {
    Played p;
    p.harness = std::make_unique<molarix::Harness>(gameOptions(drawn));
    p.harness->launch(768, 1024);
    molarix::AutoplayOptions quiet;
    quiet.out = nullptr;
    p.bot = std::make_unique<molarix::Autoplay>(quiet);
    return p;
}

double playFrame(Played& p, const std::function<void(const std::string&)>& onScene) {
    const double start = nowSeconds();
    p.harness->stepFrames(1);
    // Taken before the events and the bot are handled, so the returned time is the game's frame
    // alone.
    const double gameFrame = nowSeconds() - start;
    for (const molarix::TimedEvent& e : p.harness->takeEvents()) {
        if (e.event.type == "scene" && onScene) {
            onScene(*e.event.field("name"));
        }
    }
    p.bot->update();
    return gameFrame;
}

}  // namespace bench
