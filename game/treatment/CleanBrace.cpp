#include "game/treatment/CleanBrace.h"

namespace molarix {
namespace {

constexpr float kSparkleDelay = 0.5f;
constexpr float kToolsOutDelay = 0.5f;
constexpr float kReplaceDelay = 0.7f;
constexpr float kTouchOnAfterToolsIn = 2.0f;
constexpr float kHoseAndSuctionOut = 20.0f;  // times their y: far below the window

// The sparkles, in fractions of the tray from its position: the tools' arrival, the
// brush done, the water done, and a brush done again while the tools leave.
constexpr mx::Vec2 kSparkleSlots[] = {{0.0f, -0.1f}, {-0.35f, 0.0f}, {0.35f, 0.0f}, {0.0f, 0.1f}};

}  // namespace

CleanBrace::CleanBrace()
    : BrushingTools(treatment::valuesFor(treatment::Screen::Clean), kSparkleDelay) {
    auto moveIn = [this] { toolsMoveIn(); };
    defineStages({
        {.name = "ToolsIn",
         .entry = {{"toolsMoveIn", values_.toolsInDelay, moveIn}},
         .end = treatment::StageEnd::Explicit,
         .next = int(Stage::ToolsOut) - 1},
        {.name = "ToolsOut",
         .entry = {{"start", 0,
                    [this] {
                        // The brush may be caught and used once more while the tools leave.
                        brushDone_ = false;
                        setTouchEnabled(false);
                    }},
                   {"toolsMoveIn", kToolsOutDelay, moveIn}},
         .end = treatment::StageEnd::Explicit},
    });
}

std::shared_ptr<CleanBrace> CleanBrace::create() {
    return createInitialised<CleanBrace>();
}

mx::ScenePtr CleanBrace::scene() {
    return sceneWith(create());
}

void CleanBrace::creatGameScreen() {
    readPatient();
    // The first stage's teeth are shown with the second stage's picture.
    buildPortrait(numbered("mouth-%d.png", mouthImageNumber_ == 1 ? 2 : mouthImageNumber_));
    createBrushingTools(0);
    bleechedGameScreen();
    startBlinkingAndTools();
}

void CleanBrace::toolsMoveIn() {
    switch (toolPhase()) {
        case Stage::ToolsIn:
            scheduleBrushingToolsIn();
            armEnableMainTouch(kTouchOnAfterToolsIn);
            break;
        case Stage::ToolsOut:
            moveBrushingToolsOut(kHoseAndSuctionOut);
            stageAfter("replace", kReplaceDelay, [this] { replace(); });
            break;
    }
}

void CleanBrace::brushingFinished() {
    goToStage(int(Stage::ToolsOut) - 1);
}

mx::Vec2 CleanBrace::particleSlotPosition(int slot) const {
    mx::Vec2 f = kSparkleSlots[slot];
    return trayPoint(f.x, f.y);
}

void CleanBrace::replace() {
    setTouchEnabled(false);
    leaveForNextScreen();
}

}  // namespace molarix
