// The headless engine: the cost of a frame per node on every screen at rest, and how
// much faster than real time the bot plays the game headless.
#include <functional>
#include <string>

#include "bench/Measure.h"
#include "bench/Play.h"
#include "bench/Sections.h"
#include "game/shell/ScreenId.h"

namespace bench {

namespace {

// Counts the node itself and, by recursion, its whole subtree; a node without children gives 1.
// The node must not be null.
size_t countNodes(const mx::Node* node) {
    size_t n = 1;
    for (const auto& child : node->getChildren()) {
        n += countNodes(child.get());
    }
    return n;
}

}  // namespace

int headlessSection(const Options& o) {
    const int frames = o.quick ? 200 : 2000;
    double worst = 0;
    std::string worstScreen;
    for (molarix::ScreenId id : molarix::kAllScreens) {
        molarix::HarnessOptions ho;
        ho.contentDir = contentDir();
        ho.historyLimit = 0;
        molarix::Harness h(gameOptions(false));
        h.launch(768, 1024);
        h.open(id);
        h.step(3.0);
        // Counted once, after three seconds of entry moves; all the repeats below are divided by
        // this number.
        const size_t nodes = countNodes(h.director().getRunningScene());
        std::vector<double> perNode;
        for (int r = 0; r < o.repeats; ++r) {
            const double t0 = nowSeconds();
            h.stepFrames(frames);
            // Seconds for the whole run become microseconds per frame and node: 0.01 s for 2000
            // frames of 100 nodes is 0.05 us.
            perNode.push_back((nowSeconds() - t0) / frames / double(nodes) * 1e6);
            // Emptied after the clock has been read, so this isn't part of the figure.
            h.takeEvents();
        }
        const Stats s = stats(perNode);
        note(std::string(molarix::screenName(id)) + " " + std::to_string(nodes) +
             " nodes: " + show(s, 3) + " us");
        // Each screen gets a note, but the slowest median alone is held against the budget.
        if (s.median > worst) {
            worst = s.median;
            worstScreen = std::string(molarix::screenName(id)) + ", " + std::to_string(nodes) +
                          " nodes: " + show(s, 3);
        }
    }
    row("headless frame per node (slowest screen)", worstScreen + " us", "<= 0.1 us", worst <= 0.1);

    const double gameSeconds = o.quick ? 120 : 600;
    std::vector<double> speed;
    for (int r = 0; r < (o.quick ? 1 : 3); ++r) {
        // A new game for each run, launched before the clock starts.
        Played p = startGame(false);
        const double interval = p.harness->director().getAnimationInterval();
        // Game time turned into frames: 600 s at an interval of 1/60 s is about 36000.
        const int count = int(gameSeconds / interval);
        const double t0 = nowSeconds();
        for (int i = 0; i < count; ++i) {
            playFrame(p);
        }
        // The time includes the bot's own work in playFrame(). 600 game seconds played in 0.2 s
        // give 3000x.
        speed.push_back(gameSeconds / (nowSeconds() - t0));
    }
    const Stats s = stats(speed);
    row("headless autoplay, game time / real time (" + fixed(gameSeconds, 0) + " game s)",
        show(s, 0) + "x", ">= 2000x", s.median >= 2000);
    return 0;
}

}  // namespace bench
