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
    createBrushingTools();
    bleechedGameScreen();
    startBlinkingAndTools();
}

void CleanBrace::toolsMoveIn() {
    switch (toolPhase_) {
        case Stage::ToolsIn:
            scheduleBrushingToolsIn();
            armEnableMainTouch(kTouchOnAfterToolsIn);
            break;
        case Stage::ToolsOut:
            moveBrushingToolsOut(kHoseAndSuctionOut);
            after("replace", kReplaceDelay, [this] { replace(); });
            break;
    }
}

void CleanBrace::pickUp(mx::Vec2 point) {
    sendHeldToolHome();
    if (mx::Sprite* tool = pickBrushingTool(point)) {
        hold(tool);
        // A tool caught again on its way home (a second finger, a lost touch end) keeps
        // its tray place as its home; homed where it was caught, the hose or the suction
        // could stand above the height they follow the finger at, and never work again.
        heldToolHome_ = brushingHome(tool, heldToolHome_);
    }
}

void CleanBrace::drag(mx::Vec2 point) {
    if (heldTool_) {
        dragBrushingTool(point);
    }
}

void CleanBrace::release() {
    mx::Sprite* tool = heldTool_;
    if (tool) {
        moveBackSprite(tool, heldToolHome_);
    }
    releaseBrushingTool(tool);
    heldTool_ = nullptr;
}

void CleanBrace::brushingFinished() {
    toolPhase_ = Stage::ToolsOut;
    after("toolsMoveIn", kToolsOutDelay, [this] { toolsMoveIn(); });
    // The brush may be caught and used once more while the tools leave.
    brushDone_ = false;
    setTouchEnabled(false);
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
