// What a frame costs: the game's own work (timers, actions, building the draw
// list) on the busiest screens, and drawing that list through SDL offscreen.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/core/Director.h"
#include "game/shell/BraceSelection.h"
#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "harness/Harness.h"

namespace {

using molarix::Harness;

// A launched game showing `scene`, its entry moves played.
void settleOn(Harness& h, mx::ScenePtr scene) {
    h.launch(768, 1024);
    if (scene) {
        mx::Director::get().replaceScene(std::move(scene));
    }
    h.step(3.0);
}

mx::ScenePtr sceneFor(int which) {
    switch (which) {
        case 1:
            return molarix::BraceSelection::scene();
        case 2:
            return molarix::CleanBrace::scene();
        case 3:
            return molarix::BrushBrace::scene();
        default:
            return nullptr;
    }
}

const char* kScreenNames[] = {"HelloWorld", "BraceSelection", "CleanBrace", "BrushBrace"};

// One frame of game time: host replies, timers, actions, and the draw list.
void GameFrame(benchmark::State& state) {
    Harness h;
    settleOn(h, sceneFor(int(state.range(0))));
    for (auto _ : state) {
        h.stepFrames(1);
    }
    state.SetLabel(kScreenNames[state.range(0)]);
    state.counters["quads"] = double(h.director().lastFrame().quads.size());
}
BENCHMARK(GameFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Drawing one frame's list offscreen, waiting for the GPU to finish it.
void SdlDraw(benchmark::State& state) {
    Harness h;
    settleOn(h, sceneFor(int(state.range(0))));
    std::string error;
    auto renderer = mx::SdlRenderer::offscreen({768, 1024}, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    mx::RenderList frame;
    h.director().buildFrame(frame);
    for (auto _ : state) {
        renderer->present(frame);
        benchmark::DoNotOptimize(renderer->readPixel(0, 0));
    }
    state.SetLabel(kScreenNames[state.range(0)]);
    state.counters["quads"] = double(frame.quads.size());
}
BENCHMARK(SdlDraw)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
