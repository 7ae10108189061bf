#include "game/treatment/BrushBrace.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"

namespace molarix {
namespace {

constexpr int kToolZ = 7;
constexpr int kDirtZ = 7;
constexpr int kFireworksZ = 100;

struct DirtSpot {
    const char* file;
    mx::Vec2 at;  // fractions of the mouth picture
};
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
constexpr float kReplaceDelay = 1.1f;
constexpr float kLeavingScale = 0.8f;

// The bleaching.
constexpr float kMachineOnMouth = 0.5f;
constexpr float kMachineBelowMouth = -0.04f;  // portrait heights
constexpr const char* kBleachSound = "energizedTrim.mp3";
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

}  // namespace

BrushBrace::BrushBrace() : BrushingTools(treatment::valuesFor(treatment::Screen::Brush), 0.0f) {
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
    createBrushingTools();
    mouthWorldPosition_ = character_->convertToWorldSpace(mouth_->getPosition());
    bleachingMachine_ =
        addScaledSprite(this, kMachineInTray, kToolZ, trayPoint(kBelowTray.x, kBelowTray.y));
    bleachingMachine_->setVisible(false);
    auto light = mx::Sprite::create(kMachineLight);
    mx::Size machineSize = bleachingMachine_->getContentSize();
    light->setPosition(0.5f * machineSize.width, 0.5f * machineSize.height);
    light->setVisible(false);
    bleachLight_ = bleachingMachine_->addChild(std::move(light), -1);
    startBlinkingAndTools();
}

void BrushBrace::toolsMoveIn() {
    switch (toolPhase_) {
        case Stage::Remover:
            removerHome_ = trayPoint(kInTray.x, kInTray.y);
            slideTo(dirtRemover_, removerHome_, kRemoverIn);
            armEnableMainTouch(kRemoverTouchOn);
            after("toolParticle", kRemoverSparkle, [this] { toolParticle(); });
            break;
        case Stage::Brushing:
            after("fungMoveOut", kRemoverOutDelay, [this] { fungMoveOut(); });
            scheduleBrushingToolsIn();
            armEnableMainTouch(kBrushingTouchOn);
            break;
        case Stage::Bleaching:
            moveBrushingToolsOut(kHoseAndSuctionOut);
            machineHome_ = trayPoint(kInTray.x, kInTray.y);
            slideTo(bleachingMachine_, machineHome_, kMachineIn);
            after("toolParticle", kMachineSparkle, [this] { toolParticle(); });
            armEnableMainTouch(kMachineTouchOn);
            break;
        case Stage::Leaving:
            setTouchEnabled(false);
            bleachingMachine_->stopAllActions();
            bleachingMachine_->runAction(mx::moveTo(
                kMachineOut,
                {bleachingMachine_->getPositionX(), -bleachingMachine_->getPositionY()}));
            break;
    }
}

void BrushBrace::fungMoveOut() {
    dirtRemover_->runAction(
        mx::moveTo(kRemoverOut, {dirtRemover_->getPositionX(), -dirtRemover_->getPositionY()}));
}

void BrushBrace::pickUp(mx::Vec2 point) {
    if (heldTool_) {
        sendHeldToolHome();
        // After the bleaching the machine stays on the mouth while the screen leaves.
        if (bleached()) {
            bleachingMachine_->stopAllActions();
        }
    }
    mx::Sprite* picked = nullptr;
    if (isTouchable(dirtRemover_, point)) {
        picked = dirtRemover_;
    }
    if (mx::Sprite* tool = pickBrushingTool(point)) {
        picked = tool;
    }
    // The machine can be picked up at any time; once it has bleached, holding it over
    // the mouth again starts nothing (see drag()).
    if (isTouchable(bleachingMachine_, point)) {
        bleachingMachine_->setTexture(kMachineHeld);
        picked = bleachingMachine_;
    }
    if (picked) {
        hold(picked);
    }
}

void BrushBrace::drag(mx::Vec2 point) {
    if (!heldTool_) {
        return;
    }
    if (heldTool_ == dirtRemover_) {
        scrape(point);
    } else if (heldTool_ == bleachingMachine_) {
        bleachingMachine_->setPosition(point);
        if (!bleachStarted_ &&
            helper_->childToChildCollision(bleachingMachine_, bleachLight_, character_, mouth_)) {
            bleechMoveToPosition();
        }
    } else {
        dragBrushingTool(point);
    }
}

void BrushBrace::scrape(mx::Vec2 point) {
    dirtRemover_->setPosition(point);
    // One spot per move at most.
    for (size_t i = 0; i < greenDirt_.size(); ++i) {
        if (!dirtRemoved_[i] &&
            helper_->childToChildCollision(mouth_, greenDirt_[i], dirtRemover_, removerTip_)) {
            fungusInPosition(greenDirt_[i]);
            dirtRemoved_[i] = true;
            return;
        }
    }
}

void BrushBrace::fungusInPosition(mx::Sprite* dirt) {
    mx::Director::get().audio().playEffect(kScrapeSound);
    dirt->runAction(mx::moveTo(kDirtFall, {dirt->getPositionX(), -Utils::getHeight(kDirtDrop)}));
}

bool BrushBrace::allDirtRemoved() const {
    return std::all_of(dirtRemoved_.begin(), dirtRemoved_.end(), [](bool r) { return r; });
}

void BrushBrace::release() {
    // The first touch end after the last spot is scraped off ends the remover's stage.
    const bool scrapingOver = toolPhase_ == Stage::Remover && allDirtRemoved();
    if (scrapingOver) {
        createParticleAtPosition(mouthWorldPosition_);
    }
    mx::Sprite* tool = heldTool_;
    if (tool) {
        moveBackSprite(tool, heldToolHome_);
    }
    releaseBrushingTool(tool);
    if (tool == bleachingMachine_) {
        bleachingMachine_->setTexture(kMachineInTray);
    }
    if (scrapingOver) {
        toolPhase_ = Stage::Brushing;
        after("toolsMoveIn", kNextStageDelay, [this] { toolsMoveIn(); });
        setTouchEnabled(false);
    }
    heldTool_ = nullptr;
}

void BrushBrace::brushingFinished() {
    toolPhase_ = Stage::Bleaching;
    brushDone_ = false;
    after("toolsMoveIn", kNextStageDelay, [this] { toolsMoveIn(); });
    setTouchEnabled(false);
}

void BrushBrace::moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) {
    mx::Vec2 home = point;
    if (sprite == dirtRemover_) {
        home = removerHome_;
    } else if (sprite == bleachingMachine_) {
        home = machineHome_;
    } else {
        home = brushingHome(sprite, point);
    }
    TreatmentScreen::moveBackSprite(sprite, home);
    if (lightBlinks_ == kLightBlinks) {
        after("toolsMoveIn", kLeaveDelay, [this] { toolsMoveIn(); });
        after("replace", kReplaceDelay, [this] { replace(); });
    }
}

void BrushBrace::bleechMoveToPosition() {
    bleachStarted_ = true;
    setTouchEnabled(false);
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
    if (lightBlinks_ == kLightBlinks) {
        unschedule("lightOff");
        after("lightChecking", kCheckDelay, [this] { lightChecking(); });
    }
}

void BrushBrace::lightChecking() {
    if (bleached()) {
        return;
    }
    bleachingMachine_->setTexture(kMachineDone);
    mouth_->setTexture(numbered("mouth-%d.png", mouthImageNumber_));
    bleechedGameScreen();
    bleachLight_->setVisible(false);
    after("touchTrue", kTouchAfterBleach, [this] { touchTrue(); });
    createParticleAtPosition(mouthWorldPosition_);
    every("completeAnimation", kJellyPeriod, [this] { completeAnimation(); });
    toolPhase_ = Stage::Leaving;
}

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

mx::Vec2 BrushBrace::particleSlotPosition(int slot) const {
    if (slot == 0) {
        return dirtRemover_->getPosition();
    }
    mx::Vec2 f = kSparkleSlots[slot];
    return trayPoint(f.x, f.y);
}

void BrushBrace::replace() {
    setTouchEnabled(false);
    bleachingMachine_->setScale(bleachingMachine_->getScaleX() * kLeavingScale,
                                bleachingMachine_->getScaleY() * kLeavingScale);
    leaveForNextScreen();
}

}  // namespace molarix
