/*
 * Runs a dental treatment as four stages in a row: drill, injection, laser, done. The constructor
 * gives the base screen each stage's entry steps and the test that ends it, and creatGameScreen
 * builds the portrait, tools, spots and hint. Tool callbacks set a flag for each finished spot,
 * and the stage tests read those flags. A ready flag together with the current stage decides
 * whether a tool can be picked up. An injection hit starts a timed chain that switches touch off
 * and must reach toolsMoveIn, which arms the timer that brings touch back.
 */
#include "game/treatment/DrillBrace.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/ParticleSystem.h"
#include "game/shell/Progression.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

constexpr int kToolZ = 7;
constexpr int kSpotZ = 7;
constexpr int kHintZ = 20;
// The largest int, so a dragged tool also draws in front of the hint at 20.
constexpr int kHeldZ = std::numeric_limits<int>::max();

// A tool: its tray picture, where it waits below the tray and its place in the tray
// (fractions of the tray's size from the tray's position), and its working end.
struct ToolRow {
    const char* picture;
    // In each row below and home share their x, so a tool slides straight up, from -1.5 to 0.3
    // tray heights.
    mx::Vec2 below;
    mx::Vec2 home;
    TipPlace tip;
};
constexpr ToolRow kDrillRow{
    "drill.png", {-0.35f, -1.5f}, {-0.35f, 0.3f}, {{0.98f, 0.8f}, 0.16f, 0.16f, 7}};
constexpr ToolRow kInjectionRow{
    "injection1.png", {0.0f, -1.5f}, {0.0f, 0.3f}, {{0.5f, 0.95f}, 0.1f, 0.1f, 7}};
constexpr ToolRow kLaserRow{
    "lazer.png", {0.28f, -1.5f}, {0.28f, 0.3f}, {{0.99f, 0.87f}, 0.1f, 0.1f, 7}};

constexpr const char* kDrillSpinning = "drill-2.png";
constexpr const char* kInjectionDrawing = "injection15.png";
constexpr const char* kInjectionFull = "injection2.png";
constexpr const char* kLaserOn = "lazer-2.png";

// The spots, at fractions of the mouth picture.
struct SpotRow {
    const char* picture;
    mx::Vec2 at;
};
constexpr SpotRow kDrillSpotRows[] = {
    {"drill-infection.png", {0.8f, 0.65f}},
    {"drill-infection-2.png", {0.65f, 0.68f}},
    {"drill-infection-3.png", {0.44f, 0.38f}},
};
constexpr SpotRow kLaserSpotRows[] = {
    {"laser-green-infection.png", {0.6f, 0.67f}},
    {"laser-green-infection.png", {0.45f, 0.68f}},
    {"laser-green-infection.png", {0.7f, 0.38f}},
};
constexpr SpotRow kInjectionSpotRows[] = {
    {"injection-dirt1.png", {0.6f, 0.35f}},
    {"injection-dirt-2.png", {0.3f, 0.68f}},
};
// The loops in createSpots count by the header's constants, not by the tables: a missing row would
// be read past the end, and an extra one would be silently left out.
static_assert(std::size(kDrillSpotRows) == DrillBrace::kDrillSpots);
static_assert(std::size(kLaserSpotRows) == DrillBrace::kLaserSpots);
static_assert(std::size(kInjectionSpotRows) == DrillBrace::kInjectionSpots);

// The hints, shown while a tool is dragged.
constexpr const char* kDrillHint = "drillHInt.png";
constexpr const char* kInjectionHint = "injectionHint.png";
constexpr const char* kLaserHint = "lazerHint.png";

// Sounds and effects.
constexpr const char* kMotorSound = "motor.mp3";
constexpr const char* kLaserSound = "Machine1.mp3";
constexpr const char* kInjectionSound = "injection.mp3";
constexpr const char* kDrillSpark = "sparkDrill.plist";
constexpr const char* kLaserSmoke = "smokeLaser.plist";

// Timings, in seconds.
constexpr float kSlideIn = 0.6f;
constexpr float kArrivalSparkle = 0.6f;
// Longer than kSlideIn by 0.1 s, so the tools have arrived before they can be touched.
constexpr float kTouchOnAfterSlide = 0.7f;
constexpr float kZoom = 0.3f;
constexpr float kZoomFactor = 1.5f;
constexpr float kBitSwap = 0.05f;
// Shorter than kAfterHit, so a spot has shrunk to nothing 0.1 s before its next step moves it
// away.
constexpr float kShrink = 0.5f;
constexpr float kAfterHit = 0.6f;  // from a hit to the spot's next step
constexpr float kInjectionOut = 0.5f;
constexpr float kStageSparkle = 0.5f;

// The work.
constexpr int kLaserStep = 10;
constexpr int kLaserGone = 51;         // a green spot below this is burnt away
// A spot at 0.8 of the mouth's width lands at -16 widths. This needs coordinates other than 0,
// since a spot at the origin would stay where it is.
constexpr float kOutOfSight = -20.0f;  // times a finished spot's own position

}  // namespace

DrillBrace::DrillBrace() : TreatmentScreen(treatment::valuesFor(treatment::Screen::Drill)) {
    // The header starts the counters at 0. Without this fill the first laser hit would make -10,
    // which is below kLaserGone, and the spot would vanish at once.
    laserCounter_.fill(kLaserStrength);
    // The list must keep the order of the Stage enum: next holds a Stage as an int, and
    // drillingStage casts the stage number back. An entry step is a name, a delay in seconds and
    // an action.
    defineStages({
        {.name = "Drill",
         .entry = {{"toolsMoveIn", values_.toolsInDelay, [this] { toolsMoveIn(); }}},
         .done = [this] { return allSet(drillSpotHit_.data(), kDrillSpots); },
         .next = int(Stage::Injection)},
        {.name = "Injection",
         .entry = {{"start", 0,
                    [this] {
                        injectionReady_ = true;
                        drillDone_ = true;
                        // Under SlotRule::Armed taking a slot does not arm the next one, so the
                        // stage arms its own. It does so at 0 s, ahead of the sparkle at 0.5 s.
                        particleSlot_.arm(1);
                    }},
                   {"toolParticle", kStageSparkle, [this] { toolParticle(); }}},
         .done = [this] { return allSet(injectionSpotHit_.data(), kInjectionSpots); },
         .next = int(Stage::Laser)},
        {.name = "Laser",
         .entry = {{"start", 0,
                    [this] {
                        laserReady_ = true;
                        injectionDone_ = true;
                        particleSlot_.arm(2);
                    }},
                   {"toolParticle", kStageSparkle, [this] { toolParticle(); }}},
         .done = [this] { return allSet(laserSpotDone_.data(), kLaserSpots); },
         .next = int(Stage::Done)},
        {.name = "Done",
         .entry = {{"start", 0,
                    [this] {
                        showForwardButton();
                        toolHint_->setVisible(false);
                    }}},
         .end = treatment::StageEnd::Explicit},
    });
}

std::shared_ptr<DrillBrace> DrillBrace::create() {
    return createInitialised<DrillBrace>();
}

mx::ScenePtr DrillBrace::scene() {
    return sceneWith(create());
}

bool DrillBrace::allSet(const bool* flags, int count) const {
    // An empty range counts as all set, so a stage with no spots would be finished from the start.
    return std::all_of(flags, flags + count, [](bool f) { return f; });
}

void DrillBrace::creatGameScreen() {
    // Comes first, because the picture choice and the store key below depend on the patient's
    // numbers.
    readPatient();
    mx::Director& director = mx::Director::get();
    const mx::Store& store = director.store();
    // The first stage's teeth show the second stage's picture once the first visit is over.
    int picture = mouthImageNumber_;
    if (picture == 1 && !store.getBool(progression::keysFor(characterNumber_).firstVisit)) {
        picture = 2;
    }
    director.log().print("mouthNumberDefault if %d", store.getInt(keys::kMouthNumber));
    buildPortrait(numbered("mouth-%d.png", picture));
    createForwardButton();
    // Read before any zoom has run. Both zooms work from this value, so a later reading could take
    // an enlarged portrait for the normal size.
    characterScale_ = character_->getScale();
    // The tools can be made before the spots and the hint because their callbacks reach those
    // through this when they run, not when they are created.
    createTools();
    createSpots();
    // The hint comes up where the forward button will: that corner is free while a tool
    // is dragged, and the teeth, however far a held tool zooms them, never reach it.
    toolHint_ = addScaledSprite(this, kDrillHint, kHintZ, forwardButton_->getPosition());
    toolHint_->setVisible(false);
    startBlinkingAndTools();
}

void DrillBrace::createTools() {
    // Makes the sprite at its waiting place and hands back two pointers: the tool as the result
    // and its working end through tip.
    auto tool = [this](const ToolRow& row, mx::Sprite*& tip) {
        mx::Sprite* sprite =
            addScaledSprite(this, row.picture, kToolZ, trayPoint(row.below.x, row.below.y));
        tip = addTip(sprite, row.tip);
        return sprite;
    };
    drill_ = tool(kDrillRow, drillTip_);
    injection_ = tool(kInjectionRow, injectionTip_);
    laser_ = tool(kLaserRow, laserTip_);
    // The dragged tool goes in front; its hint shows while its stage runs (a tool dragged
    // on after its work is done calls for nothing).
    auto raiseAndHint = [this](mx::Sprite* sprite, const char* hint, Stage stage) {
        // The sprite pointer is copied into the callback, so drill_, injection_ and laser_ must be
        // set before raiseAndHint is called for them.
        return [this, sprite, hint, stage] {
            sprite->setLocalZOrder(kHeldZ);
            if (drillingStage() == stage) {
                showHint(hint);
            }
        };
    };
    auto audio = []() -> mx::Audio& { return mx::Director::get().audio(); };

    // The address of the added entry is kept and used later by toolsMoveIn, so entries must not
    // move in memory when further tools are added.
    drillTool_ = &addTool({
        .sprite = drill_,
        .tip = drillTip_,
        .done = &drillDone_,
        .ready = [this] { return drillReady_ && drillingStage() == Stage::Drill; },
        .dragged = raiseAndHint(drill_, kDrillHint, Stage::Drill),
        .targets = kDrillSpots,
        .onTarget =
            [this](int i) {
                return helper_->childToChildCollision(drill_, drillTip_, mouth_,
                                                      drillSpots_[size_t(i)]);
            },
        .hit = [this](int i) { drillSpotHit(i); },
        .picked =
            [this, audio] {
                mx::Director::get().log().print("In Drill");
                // Cleared while the drill is held and set again in letGo. The stage test in ready
                // still keeps the drill down once its stage has passed.
                drillReady_ = false;
                characterScaleIn();
                audio().playEffect(kMotorSound, true);
                drillBitRotateOn();
            },
        .letGo =
            [this, audio] {
                characterScaleOut();
                drillReady_ = true;
                audio().stopAllEffects();
                // The drill keeps whichever picture it shows.
                unschedule("drillBitRotateOn");
                unschedule("drillBitRotateOff");
            },
    });
    injectionTool_ = &addTool({
        .sprite = injection_,
        .tip = injectionTip_,
        .done = &injectionDone_,
        .ready = [this] { return injectionReady_ && drillingStage() == Stage::Injection; },
        .dragged = raiseAndHint(injection_, kInjectionHint, Stage::Injection),
        .targets = kInjectionSpots,
        .onTarget =
            [this](int i) {
                return helper_->childToChildCollision(injection_, injectionTip_, mouth_,
                                                      injectionSpots_[size_t(i)]);
            },
        .hit =
            [this](int i) {
                toolHint_->setVisible(false);
                // The flag is set at the hit, not at the end of the animation, so the stage's test
                // can pass while the chain started by injectionSuck is still running.
                injectionSpotHit_[size_t(i)] = true;
                injectionSuck(injectionSpots_[size_t(i)]);
            },
        .picked =
            [this] {
                injectionReady_ = false;
                characterScaleIn();
            },
        .letGo =
            [this] {
                characterScaleOut();
                injectionReady_ = true;
            },
    });
    // The laser changes picture through heldPicture and trayPicture, whereas the drill swaps its
    // own by timer. Its onTarget skips finished spots, because one spot takes many hits and must
    // not be worn down further afterwards.
    laserTool_ = &addTool({
        .sprite = laser_,
        .tip = laserTip_,
        .heldPicture = kLaserOn,
        .trayPicture = kLaserRow.picture,
        .ready = [this] { return laserReady_ && drillingStage() == Stage::Laser; },
        .dragged = raiseAndHint(laser_, kLaserHint, Stage::Laser),
        .targets = kLaserSpots,
        .onTarget =
            [this](int i) {
                return !laserSpotDone_[size_t(i)] &&
                       helper_->childToChildCollision(laser_, laserTip_, mouth_,
                                                      laserSpots_[size_t(i)]);
            },
        .hit = [this](int i) { laserSpotHit(i); },
        .picked =
            [this, audio] {
                laserReady_ = false;
                characterScaleIn();
                audio().playEffect(kLaserSound, true);
            },
        .letGo =
            [this, audio] {
                characterScaleOut();
                laserReady_ = true;
                audio().stopAllEffects();
            },
    });
}

void DrillBrace::createSpots() {
    const mx::Size m = mouth_->getContentSize();
    // Spots are children of the mouth and placed by its unscaled content size, so they stay on
    // their teeth when the portrait zooms. The mouth takes ownership, and the arrays keep plain
    // pointers.
    auto spot = [this, m](const SpotRow& row) {
        auto sprite = mx::Sprite::create(row.picture);
        sprite->setPosition(row.at.x * m.width, row.at.y * m.height);
        return mouth_->addChild(std::move(sprite), kSpotZ);
    };
    for (int i = 0; i < kDrillSpots; ++i) {
        drillSpots_[size_t(i)] = spot(kDrillSpotRows[i]);
    }
    for (int i = 0; i < kLaserSpots; ++i) {
        laserSpots_[size_t(i)] = spot(kLaserSpotRows[i]);
    }
    for (int i = 0; i < kInjectionSpots; ++i) {
        injectionSpots_[size_t(i)] = spot(kInjectionSpotRows[i]);
    }
}

void DrillBrace::toolsMoveIn() {
    // Phase 1 is the first arrival and fixes each tool's home place. injectionToPosition sets
    // phase 2 for good, and from then on just the injection slides in, to the home stored earlier.
    if (toolPhase_ == 1) {
        const std::pair<treatment::Tool*, const ToolRow*> tools[] = {
            {drillTool_, &kDrillRow}, {injectionTool_, &kInjectionRow}, {laserTool_, &kLaserRow}};
        for (const auto& [tool, row] : tools) {
            tool->home = trayPoint(row->home.x, row->home.y);
            tool->sprite->runAction(mx::moveTo(kSlideIn, tool->home));
        }
        stageAfter("toolParticle", kArrivalSparkle, [this] { toolParticle(); });
    } else {
        injection_->runAction(mx::moveTo(kSlideIn, injectionTool_->home));
    }
    // Runs in both phases, as it also ends the time without touch that injectionSuck begins.
    armEnableMainTouch(kTouchOnAfterSlide);
}

void DrillBrace::showHint(const char* file) {
    toolHint_->setTexture(file);
    toolHint_->setVisible(true);
}

void DrillBrace::characterScaleIn() {
    // Always 1.5 times the portrait's own scale, so that a zoom that starts while the
    // last one is still easing back cannot grow on it.
    character_->stopAllActions();
    // The middle anchor makes the portrait grow evenly about its centre.
    character_->setAnchorPoint({0.5f, 0.5f});
    character_->runAction(mx::scaleTo(kZoom, kZoomFactor * characterScale_));
}

void DrillBrace::characterScaleOut() {
    character_->stopAllActions();
    character_->setAnchorPoint({0.5f, 0.5f});
    character_->runAction(mx::scaleTo(kZoom, characterScale_));
}

// Works with drillBitRotateOff as an endless pair: 0.05 s with one picture and 0.05 s with the
// other, so a full turn takes 0.1 s. It stops when letGo cancels the timers.
void DrillBrace::drillBitRotateOn() {
    drill_->setTexture(kDrillSpinning);
    after("drillBitRotateOff", kBitSwap, [this] { drillBitRotateOff(); });
}

void DrillBrace::drillBitRotateOff() {
    drill_->setTexture(kDrillRow.picture);
    after("drillBitRotateOn", kBitSwap, [this] { drillBitRotateOn(); });
}

void DrillBrace::drillSpotHit(int i) {
    toolHint_->setVisible(false);
    drillToPosition(drillSpots_[size_t(i)]);
    drillSpotHit_[size_t(i)] = true;
}

void DrillBrace::drillToPosition(mx::Sprite* spot) {
    // The two actions run side by side: the shrink ends at 0.5 s and the sequence calls
    // drillObjScale at 0.6 s.
    spot->runAction(mx::scaleTo(kShrink, 0.0f));
    spot->runAction(mx::sequence({
        mx::delayTime(kAfterHit),
        mx::callFunc([this, spot] { drillObjScale(spot); }),
    }));
}

void DrillBrace::drillObjScale(mx::Sprite* spot) {
    auto spark = mx::ParticleSystem::create(kDrillSpark);
    // The spark must take the spot's position before the last line throws the spot far outside the
    // picture.
    spark->setPosition(spot->getPosition());
    mouth_->addChild(std::move(spark));
    spot->setPosition(kOutOfSight * spot->getPositionX(), kOutOfSight * spot->getPositionY());
}

// First step of the injection's chain. Counted from the hit, injectionToPosition runs at 0.6 s,
// injectionMoveOut at 1.2 s, injectionPos at 1.7 s and toolsMoveIn at 2.2 s, and touch returns at
// 2.9 s.
void DrillBrace::injectionSuck(mx::Sprite* spot) {
    mx::Director::get().audio().playEffect(kInjectionSound);
    // Keeps the player from dragging the injection while the chain moves it.
    setTouchEnabled(false);
    injection_->setTexture(kInjectionDrawing);
    spot->runAction(mx::sequence({
        mx::delayTime(kAfterHit),
        mx::callFunc([this, spot] { injectionToPosition(spot); }),
    }));
}

void DrillBrace::injectionToPosition(mx::Sprite* spot) {
    toolPhase_ = 2;
    injection_->setTexture(kInjectionFull);
    spot->runAction(mx::scaleTo(kShrink, 0.0f));
    spot->runAction(mx::sequence({
        mx::delayTime(kAfterHit),
        mx::callFunc([this, spot] { injectionMoveOut(spot); }),
    }));
}

void DrillBrace::injectionMoveOut(mx::Sprite* spot) {
    injection_->setTexture(kInjectionRow.picture);
    spot->setPosition(kOutOfSight * spot->getPositionX(), kOutOfSight * spot->getPositionY());
    // Leaves to the left at its present height: from x = 200 the target is x = -100.
    injection_->runAction(mx::moveTo(
        kInjectionOut, {-0.5f * injection_->getPositionX(), injection_->getPositionY()}));
    after("injectionPos", kInjectionOut, [this] { injectionPos(); });
}

void DrillBrace::injectionPos() {
    // The jump from the left side to below the tray happens out of view, so that the next slide
    // comes up from below like the first.
    injection_->setPosition(trayPoint(kInjectionRow.below.x, kInjectionRow.below.y));
    // The zoom is undone here because heldTool_ is cleared directly below, without going through
    // the tool's letGo.
    characterScaleOut();
    stageAfter("toolsMoveIn", kInjectionOut, [this] { toolsMoveIn(); });
    // The injection has done its work by itself: it is no longer held, and can be
    // picked up again for the other spot.
    if (heldTool_ == injection_) {
        heldTool_ = nullptr;
    }
    // After the second spot the injection still cannot be picked up, since ready also asks for the
    // Injection stage.
    injectionReady_ = true;
}

void DrillBrace::laserSpotHit(int i) {
    mx::Sprite* spot = laserSpots_[size_t(i)];
    int& counter = laserCounter_[size_t(i)];
    // From 255 in steps of 10, the 20th hit leaves 55 and the 21st leaves 45, the first value
    // below 51. The counter serves as the opacity too, so the spot fades with each hit and stays
    // within 0 to 255.
    counter -= kLaserStep;
    spot->setOpacity(counter);
    if (counter < kLaserGone) {
        toolHint_->setVisible(false);
        auto smoke = mx::ParticleSystem::create(kLaserSmoke);
        // Placed before the spot moves, or the smoke would rise out of sight.
        smoke->setPosition(spot->getPosition());
        mouth_->addChild(std::move(smoke));
        spot->setPosition(kOutOfSight * spot->getPositionX(), kOutOfSight * spot->getPositionY());
        laserSpotDone_[size_t(i)] = true;
    }
}

void DrillBrace::pickUp(mx::Vec2 point) {
    if (heldTool_) {
        mx::Director::get().log().print("Began");
    }
    TreatmentScreen::pickUp(point);
}

void DrillBrace::release() {
    mx::Log& log = mx::Director::get().log();
    log.print("End 1");
    // Tested before the base release runs, so the log shows whether a tool was held on entry.
    if (heldTool_) {
        log.print("End 2");
    }
    TreatmentScreen::release();
}

void DrillBrace::moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) {
    // `point` is the tool's own tray place: the tool table sends every tool there.
    toolHint_->setVisible(false);
    mx::Director::get().log().print("In Move Sprite");
    TreatmentScreen::moveBackSprite(sprite, point);
}

mx::Vec2 DrillBrace::particleSlotPosition(int slot) const {
    const ToolRow* rows[] = {&kDrillRow, &kInjectionRow, &kLaserRow};
    // Slots 0, 1 and 2 stand for drill, injection and laser. The clamp keeps the index inside the
    // table: -1 gives the drill and 5 the laser.
    const mx::Vec2 home = rows[std::clamp(slot, 0, 2)]->home;
    return trayPoint(home.x, home.y);
}

}  // namespace molarix
