/*
 * Runs a screen in four stages: scrape the dirt off the mouth, use the brushing tools, bleach the
 * teeth, leave. Entering one of the first three schedules toolsMoveIn, which brings in that
 * stage's tools and arms touch again. Tool hits record their progress in dirtRemoved_ and
 * bleachStarted_. Once the machine touches the mouth, bleaching runs on timers: lightOff and
 * lightOn take turns until the fourth blink, then lightChecking enters Leaving. From then on, a
 * returning tool makes moveBackSprite schedule the machine's exit and the change of screen.
 */
#include "game/treatment/BrushBrace.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"

namespace molarix {
namespace {

constexpr int kToolZ = 7;
// Equal to kToolZ without a conflict: spots are ordered among the mouth's children, tools among
// the screen's.
constexpr int kDirtZ = 7;
constexpr int kFireworksZ = 100;

struct DirtSpot {
    const char* file;
    mx::Vec2 at;  // fractions of the mouth picture
};
// Needs at least as many rows as greenDirt_ has elements, because creatGameScreen indexes it
// without a check.
constexpr DirtSpot kDirtSpots[] = {
    {"green-drit.png", {0.8f, 0.45f}},
    {"green-drit.png", {0.2f, 0.45f}},
    {"green-drit.png", {0.5f, 0.45f}},
    {"green-dirt-2.png", {0.5f, 0.4f}},
};
constexpr const char* kDirtyMouth = "mouth-dirt-open.png";
constexpr const char* kScrapeSound = "greenDirtRemover.mp3";
constexpr float kDirtFall = 2.0f;
constexpr float kDirtDrop = 1200.0f;  // reference units below the mouth's origin

constexpr const char* kRemover = "green-dirt-remover.png";
constexpr TipPlace kRemoverTip{{0.9f, 0.95f}, 0.2f, 0.2f, 7};
constexpr const char* kMachineInTray = "bleaching-machine-tray.png";
constexpr const char* kMachineHeld = "bleaching-machine-red.png";
constexpr const char* kMachineDone = "bleaching-machine-green.png";
constexpr const char* kMachineLight = "bleaching-machine-lite.png";
// Tools wait below the tray and stand in it at these fractions of the tray's size.
constexpr mx::Vec2 kBelowTray{0.0f, -1.0f};
constexpr mx::Vec2 kInTray{0.0f, 0.3f};

// Stage timings.
constexpr float kRemoverIn = 0.5f;
// Later than kRemoverIn, so the remover has 0.5 seconds to arrive before touch opens at 0.7. The
// machine's pair, 0.6 and 0.7, keeps the same order.
constexpr float kRemoverTouchOn = 0.7f;
constexpr float kRemoverSparkle = 0.7f;
constexpr float kRemoverOutDelay = 0.1f;
constexpr float kRemoverOut = 0.6f;
constexpr float kBrushingTouchOn = 2.0f;
constexpr float kMachineIn = 0.6f;
constexpr float kMachineSparkle = 0.6f;
constexpr float kMachineTouchOn = 0.7f;
constexpr float kHoseAndSuctionOut = 50.0f;  // times their y: far below the window
constexpr float kMachineOut = 0.6f;
constexpr float kNextStageDelay = 0.5f;
constexpr float kLeaveDelay = 0.5f;
// Equals kLeaveDelay plus kMachineOut, 0.5 + 0.6, so the screen changes as the machine finishes
// sliding out. Change the three together.
constexpr float kReplaceDelay = 1.1f;
constexpr float kLeavingScale = 0.8f;

// The bleaching.
constexpr float kMachineOnMouth = 0.5f;
constexpr float kMachineBelowMouth = -0.04f;  // portrait heights
constexpr const char* kBleachSound = "energizedTrim.mp3";
// Just after kMachineOnMouth, so the machine has reached the mouth when its light first comes on.
constexpr float kLightFirstOn = 0.51f;
constexpr float kLightPeriod = 0.5f;
constexpr int kLightBlinks = 4;
constexpr float kCheckDelay = 0.5f;
constexpr float kTouchAfterBleach = 1.0f;
constexpr float kJellyPeriod = 2.0f;
constexpr const char* kFireworks = "doneFirework.plist";

// The sparkles after the first, in fractions of the tray from its position: the
// brush's arrival, by the hose, by the suction, on the machine.
constexpr mx::Vec2 kSparkleSlots[] = {
    {0.0f, 0.0f}, {0.0f, -0.3f}, {-0.35f, -0.2f}, {0.35f, -0.2f}, {0.0f, 0.3f}};

// The tool groups that take turns: the remover alone, the three brushing tools, the
// machine alone.
constexpr int kRemoverGroup = 0;
constexpr int kBrushingGroup = 1;
constexpr int kMachineGroup = 2;

}  // namespace

BrushBrace::BrushBrace() : BrushingTools(treatment::valuesFor(treatment::Screen::Brush), 0.0f) {
    defineBrushingStages();
}

// The entries must keep the order of Stage, because `next` and goToStage take a position counted
// from zero, which is the Stage value less one.
void BrushBrace::defineBrushingStages() {
    auto moveIn = [this] { toolsMoveIn(); };
    defineStages({
        // The first touch end after the last spot is scraped off ends the scraping.
        {.name = "Remover",
         .entry = {{"toolsMoveIn", values_.toolsInDelay, moveIn}},
         .done = [this] { return allDirtRemoved(); },
         .end = treatment::StageEnd::TouchEnd,
         .next = int(Stage::Brushing) - 1},
        {.name = "Brushing",
         .entry = {{"start", 0,
                    [this] {
                        createParticleAtPosition(mouthWorldPosition_);
                        // Touch stays off until the tools are in: toolsMoveIn starts at 0.5
                        // seconds and arms touch 2.0 later, 2.5 seconds into the stage.
                        setTouchEnabled(false);
                    }},
                   {"toolsMoveIn", kNextStageDelay, moveIn}},
         .end = treatment::StageEnd::Explicit,
         .next = int(Stage::Bleaching) - 1},
        {.name = "Bleaching",
         .entry = {{"start", 0,
                    [this] {
                        brushDone_ = false;
                        setTouchEnabled(false);
                    }},
                   {"toolsMoveIn", kNextStageDelay, moveIn}},
         .end = treatment::StageEnd::Explicit,
         .next = int(Stage::Leaving) - 1},
        // Bleached: touch comes back a second later, the machine calls for the touch that
        // leads on, and the next return of a tool makes the screen leave.
        {.name = "Leaving",
         .entry = {{"start", 0, [this] { showBleachedTeeth(); }},
                   {"touchTrue", kTouchAfterBleach, [this] { touchTrue(); }},
                   {"completeAnimation", kJellyPeriod, [this] { completeAnimation(); }, true}},
         .end = treatment::StageEnd::Explicit},
    });
}

std::shared_ptr<BrushBrace> BrushBrace::create() {
    return createInitialised<BrushBrace>();
}

mx::ScenePtr BrushBrace::scene() {
    return sceneWith(create());
}

void BrushBrace::creatGameScreen() {
    readPatient();
    buildPortrait(kDirtyMouth);
    mx::Size mouthSize = mouth_->getContentSize();
    for (size_t i = 0; i < greenDirt_.size(); ++i) {
        auto dirt = mx::Sprite::create(kDirtSpots[i].file);
        dirt->setPosition(kDirtSpots[i].at.x * mouthSize.width,
                          kDirtSpots[i].at.y * mouthSize.height);
        greenDirt_[i] = mouth_->addChild(std::move(dirt), kDirtZ);
    }
    dirtRemover_ = addScaledSprite(this, kRemover, kToolZ, trayPoint(kBelowTray.x, kBelowTray.y));
    removerTip_ = addTip(dirtRemover_, kRemoverTip);
    createBrushingTools(kBrushingGroup);
    // The fireworks are added to the screen, not to the portrait, so the mouth's position inside
    // the character is converted to world coordinates.
    mouthWorldPosition_ = character_->convertToWorldSpace(mouth_->getPosition());
    bleachingMachine_ =
        addScaledSprite(this, kMachineInTray, kToolZ, trayPoint(kBelowTray.x, kBelowTray.y));
    bleachingMachine_->setVisible(false);
    auto light = mx::Sprite::create(kMachineLight);
    mx::Size machineSize = bleachingMachine_->getContentSize();
    light->setPosition(0.5f * machineSize.width, 0.5f * machineSize.height);
    light->setVisible(false);
    // As a child the light moves with the machine. It also serves as the machine's tip, so the
    // test against the mouth uses this sprite.
    bleachLight_ = bleachingMachine_->addChild(std::move(light), -1);
    createRemoverAndMachine();
    startBlinkingAndTools();
}

// The addresses of both tools are kept for toolsMoveIn. The remover's is taken before the machine
// is added, so addTool must not move tools it already holds.
void BrushBrace::createRemoverAndMachine() {
    // The remover scrapes one spot per move at most.
    removerTool_ = &addTool({
        .sprite = dirtRemover_,
        .tip = removerTip_,
        .group = kRemoverGroup,
        .targets = int(greenDirt_.size()),
        .onTarget =
            [this](int i) {
                return !dirtRemoved_[i] && helper_->childToChildCollision(
                                               mouth_, greenDirt_[i], dirtRemover_, removerTip_);
            },
        .hit =
            [this](int i) {
                fungusInPosition(greenDirt_[i]);
                // Marked at once, because the spot stays a child of the mouth while it falls for
                // two seconds and could otherwise be hit again.
                dirtRemoved_[i] = true;
            },
        .oneHitPerMove = true,
    });
    // The machine can be picked up at any time; once it has bleached, holding it over
    // the mouth again starts nothing.
    machineTool_ = &addTool({
        .sprite = bleachingMachine_,
        .tip = bleachLight_,
        .heldPicture = kMachineHeld,
        .trayPicture = kMachineInTray,
        .group = kMachineGroup,
        .targets = 1,
        .onTarget =
            [this](int) {
                return !bleachStarted_ && helper_->childToChildCollision(
                                              bleachingMachine_, bleachLight_, character_, mouth_);
            },
        .hit = [this](int) { bleechMoveToPosition(); },
    });
}

void BrushBrace::toolsMoveIn() {
    switch (toolPhase()) {
        case Stage::Remover:
            removerTool_->home = trayPoint(kInTray.x, kInTray.y);
            slideTo(dirtRemover_, removerTool_->home, kRemoverIn);
            armEnableMainTouch(kRemoverTouchOn);
            stageAfter("toolParticle", kRemoverSparkle, [this] { toolParticle(); });
            break;
        case Stage::Brushing:
            stageAfter("fungMoveOut", kRemoverOutDelay, [this] { fungMoveOut(); });
            scheduleBrushingToolsIn();
            armEnableMainTouch(kBrushingTouchOn);
            break;
        case Stage::Bleaching:
            moveBrushingToolsOut(kHoseAndSuctionOut);
            machineTool_->home = trayPoint(kInTray.x, kInTray.y);
            slideTo(bleachingMachine_, machineTool_->home, kMachineIn);
            stageAfter("toolParticle", kMachineSparkle, [this] { toolParticle(); });
            armEnableMainTouch(kMachineTouchOn);
            break;
        case Stage::Leaving:
            setTouchEnabled(false);
            bleachingMachine_->stopAllActions();
            // Negating y sends the machine as far below the bottom edge as it stood above it: from
            // 300 to -300.
            bleachingMachine_->runAction(mx::moveTo(
                kMachineOut,
                {bleachingMachine_->getPositionX(), -bleachingMachine_->getPositionY()}));
            break;
    }
}

void BrushBrace::fungMoveOut() {
    // Its way home may still run (on a big window it lasts longer than this move): it
    // would end last and bring the remover back into the tray, over the brush.
    dirtRemover_->stopAllActions();
    dirtRemover_->runAction(
        mx::moveTo(kRemoverOut, {dirtRemover_->getPositionX(), -dirtRemover_->getPositionY()}));
}

void BrushBrace::pickUp(mx::Vec2 point) {
    // Read before returnHeldTool, since afterwards heldTool_ no longer tells whether a tool was
    // being held.
    const bool wasHolding = heldTool_ != nullptr;
    returnHeldTool();
    // After the bleaching the machine stays on the mouth while the screen leaves.
    if (wasHolding && bleached()) {
        bleachingMachine_->stopAllActions();
    }
    if (treatment::Tool* tool = toolAt(point)) {
        hold(*tool);
    }
}

void BrushBrace::fungusInPosition(mx::Sprite* dirt) {
    mx::Director::get().audio().playEffect(kScrapeSound);
    dirt->runAction(mx::moveTo(kDirtFall, {dirt->getPositionX(), -Utils::getHeight(kDirtDrop)}));
}

// Reads the flags, not the sprites, so it turns true at the last hit while that spot is still
// falling.
bool BrushBrace::allDirtRemoved() const {
    return std::all_of(dirtRemoved_.begin(), dirtRemoved_.end(), [](bool r) { return r; });
}

void BrushBrace::brushingFinished() {
    goToStage(int(Stage::Bleaching) - 1);
}

// Before the fourth blink a tool simply goes home. From then on its return also starts the
// departure: the slide out after 0.5 seconds and the new screen after 1.1.
void BrushBrace::moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) {
    TreatmentScreen::moveBackSprite(sprite, point);
    if (lightBlinks_ == kLightBlinks) {
        stageAfter("toolsMoveIn", kLeaveDelay, [this] { toolsMoveIn(); });
        stageAfter("replace", kReplaceDelay, [this] { replace(); });
    }
}

void BrushBrace::bleechMoveToPosition() {
    // Set first, so the machine's target test fails from now on and a further move over the mouth
    // cannot start a second bleaching.
    bleachStarted_ = true;
    setTouchEnabled(false);
    // Scales the offset to the portrait: at a height of 500, the machine stops 20 below the
    // character's position.
    float characterHeight = character_->getBoundingBox().size.height;
    bleachingMachine_->runAction(mx::moveTo(
        kMachineOnMouth, {character_->getPositionX(),
                          character_->getPositionY() + kMachineBelowMouth * characterHeight}));
    mx::Director::get().audio().playEffect(kBleachSound);
    after("lightVisible", kLightFirstOn, [this] { lightVisible(); });
    every("lightOff", kLightPeriod, [this] { lightOff(); });
}

void BrushBrace::lightVisible() {
    bleachLight_->setVisible(true);
}

// Counts a blink only when it finds the light on, so a call that comes while it is dark changes
// nothing in the count. Either way it books the next lightOn.
void BrushBrace::lightOff() {
    if (bleachLight_->isVisible()) {
        bleachLight_->setVisible(false);
        ++lightBlinks_;
    }
    after("lightOn", kLightPeriod, [this] { lightOn(); });
}

void BrushBrace::lightOn() {
    if (!bleachLight_->isVisible()) {
        bleachLight_->setVisible(true);
    }
    // The count cannot pass four: after the fourth switch-off the light stays dark until lightOn,
    // which cancels lightOff in this same call. An equality test is therefore enough. Leaving
    // begins about a second after that switch-off, 0.5 for lightOn and 0.5 for the check.
    if (lightBlinks_ == kLightBlinks) {
        unschedule("lightOff");
        after("lightChecking", kCheckDelay, [this] { lightChecking(); });
    }
}

void BrushBrace::lightChecking() {
    if (!bleached()) {
        goToStage(int(Stage::Leaving) - 1);
    }
}

void BrushBrace::showBleachedTeeth() {
    bleachingMachine_->setTexture(kMachineDone);
    // Replaces the dirty mouth with the picture for the patient's number; 3 gives mouth-3.png.
    mouth_->setTexture(numbered("mouth-%d.png", mouthImageNumber_));
    bleechedGameScreen();
    bleachLight_->setVisible(false);
    createParticleAtPosition(mouthWorldPosition_);
}

// Ends the block set by bleechMoveToPosition, so the player can make the touch that sends the
// machine back and starts the departure.
void BrushBrace::touchTrue() {
    setTouchEnabled(true);
}

void BrushBrace::completeAnimation() {
    helper_->createJellyAnimationOnce(bleachingMachine_);
}

void BrushBrace::createParticleAtPosition(mx::Vec2 point) {
    auto fireworks = mx::ParticleSystem::create(kFireworks);
    fireworks->setPosition(point);
    addChild(std::move(fireworks), kFireworksZ);
}

// Slot 0 follows the remover itself; the others are fixed places around the tray, so slot 2 gives
// trayPoint(-0.35, -0.2). The slot must be 0 to 4, as nothing checks it.
mx::Vec2 BrushBrace::particleSlotPosition(int slot) const {
    if (slot == 0) {
        return dirtRemover_->getPosition();
    }
    mx::Vec2 f = kSparkleSlots[slot];
    return trayPoint(f.x, f.y);
}

// Touch goes off first so that no tool is picked up during the change. The shrink multiplies the
// current scale, so it keeps the machine's proportions, but each further call would shrink it
// again.
void BrushBrace::replace() {
    setTouchEnabled(false);
    bleachingMachine_->setScale(bleachingMachine_->getScaleX() * kLeavingScale,
                                bleachingMachine_->getScaleY() * kLeavingScale);
    leaveForNextScreen();
}

}  // namespace molarix
