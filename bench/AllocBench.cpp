// Allocations per frame at rest: every screen opened, its entry moves played, then
// counted over many frames with nobody touching it. The game's and engine's own
// allocations (operator new) must be none; the C libraries' (SDL and the GL driver,
// through malloc) are reported apart, next to a raw SDL loop drawing the same quads.
#include <SDL.h>

#include <string>

#include "bench/Measure.h"
#include "bench/Play.h"
#include "bench/Sections.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "game/shell/ScreenId.h"
#include "harness/Harness.h"

namespace bench {
void trapAllocations(bool on);

namespace {

// Long enough for every screen's own entry and scripted moves (the diagnosis's X-ray,
// film and typed note); after it, a screen waits for the player.
constexpr double kSettleSeconds = 20;

struct Counted {
    double newPerFrame = 0;
    double mallocPerFrame = 0;
    size_t quads = 0;
};

Counted atRest(molarix::ScreenId id, bool drawn, int frames) {
    molarix::Harness h(gameOptions(drawn));
    h.launch(768, 1024);
    h.open(id);
    h.step(kSettleSeconds);
    h.takeEvents();
    const uint64_t n0 = newCalls(), m0 = mallocCalls();
    if (getenv("BENCH_TRAP"))
        trapAllocations(true);
    h.stepFrames(frames);
    trapAllocations(false);
    Counted c;
    c.newPerFrame = double(newCalls() - n0) / frames;
    c.mallocPerFrame = double(mallocCalls() - m0) / frames;
    c.quads = h.director().lastFrame().quads.size();
    return c;
}

// The same number of quads drawn by SDL alone: what the driver allocates anyway.
double rawLoopMallocs(size_t quads, int frames) {
    std::string error;
    auto r = mx::SdlRenderer::offscreen({768, 1024}, error);
    if (!r) {
        return -1;
    }
    SDL_Renderer* raw = r->sdlRenderer();
    SDL_Texture* t = SDL_CreateTexture(raw, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 8, 8);
    const uint64_t m0 = mallocCalls();
    for (int f = 0; f < frames; ++f) {
        SDL_RenderClear(raw);
        for (size_t i = 0; i < quads; ++i) {
            SDL_FRect dst{float(i % 700), float(i % 900), 64, 64};
            SDL_RenderCopyExF(raw, t, nullptr, &dst, double(i), nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(raw);
    }
    const double perFrame = double(mallocCalls() - m0) / frames;
    SDL_DestroyTexture(t);
    return perFrame;
}

}  // namespace

int allocSection(const Options& o) {
    const int frames = o.quick ? 120 : 600;
    for (molarix::ScreenId id : molarix::kAllScreens) {
        const std::string name(molarix::screenName(id));
        const Counted headless = atRest(id, false, frames);
        row("allocations per frame at rest, " + name + ", headless",
            fixed(headless.newPerFrame, 3) + " (over " + std::to_string(frames) + " frames)", "0",
            headless.newPerFrame == 0);
        const Counted drawn = atRest(id, true, frames);
        const double raw = rawLoopMallocs(drawn.quads, frames);
        row("allocations per frame at rest, " + name + ", drawn through SDL",
            fixed(drawn.newPerFrame, 3) + "; C libraries " + fixed(drawn.mallocPerFrame, 1) +
                " (raw SDL loop of " + std::to_string(drawn.quads) + " quads: " + fixed(raw, 1) +
                ")",
            "0 (C libraries apart)", drawn.newPerFrame == 0);
    }
    return 0;
}

}  // namespace bench
