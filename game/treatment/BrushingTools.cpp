/*
 * Runs the brush, rinse and suck sequence that two screens share. A table of tool records ties
 * each tool to a hit test and to a callback that does one step of work per hit. Two counters hold
 * the progress and double as the opacities of foam and water, so rinsing is a cross-fade from one
 * to the other. The suction works by timers instead: one contact starts a chain that ends in the
 * subclass's brushingFinished. The portrait and its mouth must exist before the tools are created,
 * and the tools before any move-in is scheduled.
 */
#include "game/treatment/BrushingTools.h"

#include <iterator>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

constexpr int kToolZ = 7;
constexpr int kOverlayZ = 3;  // the portrait's own z-order, added after it: over the portrait
constexpr int kSpotZ = 7;

// A tool's picture, where it waits below the tray and its place in the tray (both in
// fractions of the tray's size from the tray's position), and its working end.
struct ToolPlace {
    const char* file;
    mx::Vec2 start;
    mx::Vec2 home;
    TipPlace tip;
};
constexpr ToolPlace kBrushPlace{
    "tray-brush.png", {0.0f, -1.0f}, {0.0f, 0.3f}, {{0.8f, 0.6f}, 0.5f, 0.3f, 7}};
constexpr ToolPlace kHosePlace{
    "water-hose.png", {-0.35f, -2.0f}, {-0.35f, -0.6f}, {{0.8f, 1.0f}, 0.2f, 0.2f, -1}};
constexpr ToolPlace kSuctionPlace{
    "water-sucking.png", {0.35f, -2.0f}, {0.35f, -0.6f}, {{0.15f, 0.95f}, 0.1f, 0.1f, 7}};
constexpr const char* kBrushInUse = "brush-character.png";

// Foam and water over the teeth: offsets from the portrait's position, both axes in
// portrait heights.
struct OverlayPlace {
    const char* file;
    mx::Vec2 offset;
};
constexpr OverlayPlace kFoamPlace{"brush-foam.png", {0.004f, -0.012f}};
constexpr OverlayPlace kDroolPlace{"water-drool.png", {0.004f, -0.015f}};

struct MoveIn {
    const char* timer;
    float delay;
    void (BrushingTools::*run)();
};
// The delays lie 0.6 s apart, the length of one slide, so a tool sets off as the one before it
// arrives; the last starts at 1.9 s and is in at 2.5 s.
constexpr MoveIn kMoveIns[] = {
    {"brushMoveIn", 0.7f, &BrushingTools::brushMoveIn},
    {"waterMoveIn", 1.3f, &BrushingTools::waterMoveIn},
    {"suckMoveIn", 1.9f, &BrushingTools::suckMoveIn},
};
constexpr float kSlideIn = 0.6f;
constexpr float kSlideOut = 0.6f;
constexpr float kArrivalSparkle = 0.8f;  // after the brush starts to slide in

// The work: a counter per tool that drives an overlay's opacity.
constexpr int kBrushStep = 1;
constexpr int kBrushLimit = 199;  // done on the 200th brushing move
constexpr int kWaterStep = 3;
constexpr int kWaterLimit = 200;  // done on the 67th rinsing move
// 201 is 67 rinsing steps of 3, so a foam counter pinned here reaches exactly 0 on the move that
// ends the rinsing. With 200 it would end at -1.
constexpr int kPinnedCounter = 201;
constexpr int kDoneOpacity = 200;
constexpr const char* kBrushSound = "brush.mp3";
constexpr const char* kSpraySound = "pin-Scratcher.mp3";
constexpr const char* kSprayEffect = "waterSprayBrace.plist";
constexpr const char* kSuckSound = "injection.mp3";

// Hose and suction follow the finger only while they stay low enough.
constexpr float kFollowToolHeight = 0.38f;
constexpr float kFollowWindowHeight = 0.51f;
constexpr float kHoseOffsetX = 20.0f;              // reference units
constexpr float kHoseOffsetY = -140.0f;            // reference units
constexpr mx::Vec2 kSuctionOffset{-0.2f, -0.22f};  // of its own size

// The suction's stand over the water: suction widths across, portrait heights down.
constexpr float kSuckStandX = 0.3f;
constexpr float kSuckStandY = -0.25f;
constexpr float kSuckMove = 0.5f;
constexpr float kSuckDroolDelay = 0.6f;
constexpr float kDroolShrink = 0.5f;
constexpr float kSuckOutDelay = 0.6f;

// The infection spots on the teeth, in fractions of the mouth picture, by layout 1 to 3.
struct InfectionSpot {
    const char* file;
    mx::Vec2 at[3];
};
constexpr InfectionSpot kInfectionSpots[] = {
    {"drill-infection.png", {{0.8f, 0.65f}, {0.74f, 0.38f}, {0.8f, 0.65f}}},
    {"drill-infection-2.png", {{0.4f, 0.68f}, {0.28f, 0.38f}, {0.65f, 0.68f}}},
    {"drill-infection-3.png", {{0.58f, 0.4f}, {0.5f, 0.68f}, {0.44f, 0.38f}}},
    {"laser-green-infection.png", {{0.7f, 0.7f}, {0.34f, 0.7f}, {0.6f, 0.7f}}},
    {"laser-green-infection.png", {{0.3f, 0.7f}, {0.69f, 0.7f}, {0.45f, 0.7f}}},
    {"laser-green-infection.png", {{0.45f, 0.36f}, {0.5f, 0.38f}, {0.7f, 0.38f}}},
    {"injection-dirt1.png", {{0.8f, 0.75f}, {0.65f, 0.32f}, {0.6f, 0.32f}}},
    {"injection-dirt-2.png", {{0.28f, 0.32f}, {0.28f, 0.78f}, {0.3f, 0.78f}}},
};
// bleechedGameScreen loops over the eight infectionSprites_ and indexes this table with the same
// number; a shorter table would be read past its end. Change both sizes together.
static_assert(std::size(kInfectionSpots) == 8);

}  // namespace

BrushingTools::BrushingTools(const treatment::ScreenValues& values, float sparkleDelay)
    : TreatmentScreen(values), sparkleDelay_(sparkleDelay) {
}

// Call after the portrait is built: the overlays are placed from character_, and the brush's hit
// test uses mouth_.
void BrushingTools::createBrushingTools(int group) {
    auto tool = [this](const ToolPlace& place) {
        mx::Sprite* sprite = addScaledSprite(this, place.file, kToolZ, {});
        sprite->setPosition(trayPoint(place.start.x, place.start.y));
        sprite->setVisible(false);
        return sprite;
    };
    // Starts fully transparent; the counters raise the opacity later. Both offsets scale with the
    // height: a portrait 500 high puts the foam 2 to the right and 6 down.
    auto overlay = [this](const OverlayPlace& place) {
        float h = character_->getBoundingBox().size.height;
        mx::Sprite* sprite = addScaledSprite(this, place.file, kOverlayZ, {});
        sprite->setPosition(character_->getPositionX() + place.offset.x * h,
                            character_->getPositionY() + place.offset.y * h);
        sprite->setOpacity(0);
        return sprite;
    };
    brush_ = tool(kBrushPlace);
    brushTip_ = addTip(brush_, kBrushPlace.tip);
    foam_ = overlay(kFoamPlace);
    waterHose_ = tool(kHosePlace);
    drool_ = overlay(kDroolPlace);
    suction_ = tool(kSuctionPlace);
    hoseNozzle_ = addTip(waterHose_, kHosePlace.tip);
    suctionTip_ = addTip(suction_, kSuctionPlace.tip);

    // The record's address is kept so that the move-ins can fill in its home later, so records
    // must stay where they are while further tools are added. The done pointer shares the member
    // flag, which brushed() sets.
    brushTool_ = &addTool({
        .sprite = brush_,
        .tip = brushTip_,
        .heldPicture = kBrushInUse,
        .trayPicture = kBrushPlace.file,
        .group = group,
        .done = &brushDone_,
        .targets = 1,
        .onTarget =
            [this](int) {
                // The flag check ends the work: without it, further moves over the mouth would
                // push the pinned counter up and repeat the completion and its sparkle.
                return !brushDone_ &&
                       helper_->childToChildCollision(brush_, brushTip_, character_, mouth_);
            },
        .hit = [this](int) { brushed(); },
    });
    hoseTool_ = &addTool({
        .sprite = waterHose_,
        .tip = hoseNozzle_,
        .group = group,
        .done = &waterDone_,
        .follow =
            [](mx::Vec2 p) {
                return mx::Vec2{p.x + Utils::getWidth(kHoseOffsetX),
                                p.y + Utils::getHeight(kHoseOffsetY)};
            },
        .mayFollow = [this] { return !waterDone_ && belowFollowLimit(waterHose_); },
        .targets = 1,
        .onTarget =
            [this](int) {
                // Tests against the foam, not the mouth, and does not look at brushDone_. The
                // order of brush before hose therefore rests on the tools' shared group.
                return !waterDone_ && helper_->childCollision(waterHose_, hoseNozzle_, foam_);
            },
        .hit = [this](int) { rinsed(); },
        .letGo =
            [this] {
                // Letting go halfway stops the spray but keeps both counters, so rinsing resumes
                // where it stopped and the next hit starts a new spray. After the last rinsing
                // move the spray is already gone.
                if (!waterDone_ && sprayActive_) {
                    removeSpray();
                }
            },
    });
    suctionTool_ = &addTool({
        .sprite = suction_,
        .tip = suctionTip_,
        .group = group,
        .done = &suctionDone_,
        .follow =
            [this](mx::Vec2 p) {
                // A suction 100 wide and 400 high is held 20 to the left of the finger and 88
                // below it.
                mx::Size s = suction_->getBoundingBox().size;
                return mx::Vec2{p.x + kSuctionOffset.x * s.width,
                                p.y + kSuctionOffset.y * s.height};
            },
        .mayFollow = [this] { return belowFollowLimit(suction_); },
        .targets = 1,
        .onTarget =
            [this](int) {
                // suctionDone_ is set 0.6 s after the first contact, in suckDrool. Until then it
                // is the touch switched off in suckWaterMoveToPosition that keeps the sequence
                // from starting twice.
                return !suctionDone_ && helper_->childCollision(suction_, suctionTip_, drool_);
            },
        .hit = [this](int) { suckWaterMoveToPosition(); },
    });
}

void BrushingTools::bleechedGameScreen() {
    // The layout must stay within 1 to 3, as layout - 1 indexes the three places of each spot.
    const int layout = helping::randomIntegerBetween(1, 3);
    mx::Director::get().store().setInt(keys::kRand, layout);
    // The spots become children of the mouth, so they are placed in its own unscaled size. In
    // layout 2 the first spot, at {0.74, 0.38}, lands at (296, 76) on a 400 by 200 mouth.
    mx::Size mouthSize = mouth_->getContentSize();
    for (size_t i = 0; i < infectionSprites_.size(); ++i) {
        const InfectionSpot& spot = kInfectionSpots[i];
        auto sprite = mx::Sprite::create(spot.file);
        mx::Vec2 at = spot.at[layout - 1];
        sprite->setPosition(at.x * mouthSize.width, at.y * mouthSize.height);
        infectionSprites_[i] = mouth_->addChild(std::move(sprite), kSpotZ);
    }
}

void BrushingTools::scheduleBrushingToolsIn() {
    for (const MoveIn& moveIn : kMoveIns) {
        // The member pointer is copied into the closure, which runs long after the loop has ended.
        after(moveIn.timer, moveIn.delay, [this, run = moveIn.run] { (this->*run)(); });
    }
}

void BrushingTools::brushMoveIn() {
    // The home is stored in the tool's record as well as used for the slide, so the place to
    // return to and the place of arrival agree.
    brushTool_->home = trayPoint(kBrushPlace.home.x, kBrushPlace.home.y);
    slideTo(brush_, brushTool_->home, kSlideIn);
    stageAfter("toolParticle", kArrivalSparkle, [this] { toolParticle(); });
}

void BrushingTools::waterMoveIn() {
    hoseTool_->home = trayPoint(kHosePlace.home.x, kHosePlace.home.y);
    slideTo(waterHose_, hoseTool_->home, kSlideIn);
}

void BrushingTools::suckMoveIn() {
    suctionTool_->home = trayPoint(kSuctionPlace.home.x, kSuctionPlace.home.y);
    slideTo(suction_, suctionTool_->home, kSlideIn);
}

void BrushingTools::moveBrushingToolsOut(float farFactor) {
    // Mirrors the height about the window's lower edge: a brush at y 150 goes to -150. This leads
    // downwards only from a positive y.
    brush_->runAction(mx::moveTo(kSlideOut, {brush_->getPositionX(), -brush_->getPositionY()}));
    for (mx::Sprite* tool : {waterHose_, suction_}) {
        // Multiplies y, so a factor above 1 leads down only from a negative y: with 20, a tool at
        // -60 goes to -1200.
        tool->runAction(
            mx::moveTo(kSlideOut, {tool->getPositionX(), farFactor * tool->getPositionY()}));
    }
}

bool BrushingTools::belowFollowLimit(const mx::Node* tool) const {
    // Judges the tool where it stands now, not where the finger would take it. In a window 1000
    // high, a tool 300 high may follow while its y is at most 396, since 396 + 0.38 * 300 = 510.
    return tool->getPositionY() + kFollowToolHeight * tool->getBoundingBox().size.height <=
           kFollowWindowHeight * winSize_.height;
}

void BrushingTools::completionSparkle() {
    if (sparkleDelay_ > 0) {
        stageAfter("toolParticle", sparkleDelay_, [this] { toolParticle(); });
    } else {
        toolParticle();
    }
}

void BrushingTools::brushed() {
    mx::Director::get().audio().playEffect(kBrushSound);
    // Set before the counter is raised, so the first move still shows opacity 0 and the 200th
    // shows 199 before the final value replaces it.
    foam_->setOpacity(brushCounter_);
    brushCounter_ += kBrushStep;
    if (brushCounter_ > kBrushLimit) {
        // Every brushing move starts the sound anew, so several may still be playing; this cuts
        // off all effects, not just the brush's.
        mx::Director::get().audio().stopAllEffects();
        brushCounter_ = kPinnedCounter;
        foam_->setOpacity(kDoneOpacity);
        brushDone_ = true;
        completionSparkle();
    }
}

// Expects brushCounter_ at its pinned 201. The first move gives water 3 and foam 198, the 67th
// water 201 and foam 0; a lower start would take the foam's opacity below zero.
void BrushingTools::rinsed() {
    waterCounter_ += kWaterStep;
    brushCounter_ -= kWaterStep;
    drool_->setOpacity(waterCounter_);
    foam_->setOpacity(brushCounter_);
    // The spray outlives a single move, so it is started once and the flag holds back a second
    // emitter and sound until removeSpray clears it.
    if (!sprayActive_) {
        waterSprayParticle();
        sprayActive_ = true;
    }
    if (waterCounter_ > kWaterLimit) {
        waterCounter_ = kPinnedCounter;
        brushCounter_ = 0;
        drool_->setOpacity(kDoneOpacity);
        foam_->setVisible(false);
        removeSpray();
        waterDone_ = true;
        completionSparkle();
    }
}

void BrushingTools::waterSprayParticle() {
    mx::Director::get().audio().playEffect(kSpraySound);
    auto spray = mx::ParticleSystem::create(kSprayEffect);
    spray->setPosition(hoseNozzle_->getPosition());
    spray->setScaleX(-1);
    // The weak reference must be taken before the move below, which empties the local pointer. The
    // hose then owns the spray, and this member does not keep it alive.
    sprayParticle_ = spray;
    waterHose_->addChild(std::move(spray), -1);
}

void BrushingTools::removeSpray() {
    // Does nothing to the scene if the spray is already gone; the flag is cleared either way.
    if (auto spray = sprayParticle_.lock()) {
        spray->removeFromParent();
    }
    sprayParticle_.reset();
    sprayActive_ = false;
}

void BrushingTools::suckWaterMoveToPosition() {
    setTouchEnabled(false);
    float suctionWidth = suction_->getBoundingBox().size.width;
    float characterHeight = character_->getBoundingBox().size.height;
    suction_->runAction(
        mx::moveTo(kSuckMove, {drool_->getPositionX() + kSuckStandX * suctionWidth,
                               drool_->getPositionY() + kSuckStandY * characterHeight}));
    // Fires 0.1 s after the 0.5 s move ends, so the suction is in place when the water starts to
    // shrink.
    after("suckDrool", kSuckDroolDelay, [this] { suckDrool(); });
}

void BrushingTools::suckDrool() {
    mx::Director::get().audio().playEffect(kSuckSound);
    drool_->runAction(mx::scaleTo(kDroolShrink, 0.0f));
    suctionDone_ = true;
    // The wait outlasts the 0.5 s shrinking, so the water is gone before the tool goes back, 1.2 s
    // after first contact.
    after("suckMoveOut", kSuckOutDelay, [this] { suckMoveOut(); });
}

void BrushingTools::suckMoveOut() {
    // The tool is handed back before brushingFinished, which may change the stage; on the cleaning
    // screen the next stage clears brushDone_ again.
    returnHeldTool();
    if (brushDone_ && waterDone_ && suctionDone_) {
        brushingFinished();
    }
}

}  // namespace molarix
