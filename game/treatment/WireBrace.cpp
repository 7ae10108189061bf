/*
 * Builds the braces close-up and drives it through five stages, from clips to the forward button.
 * Touch handling works through the tool records made in addTools: a record's callbacks say when
 * its tool may be used, what it can hit and what a hit changes. Hits only set per-item flags and
 * swap or show pictures. When the touch ends, release sends the held item home and then turns the
 * per-slot flags into the glue, hook and weld done flags that the stage tests read. A new stage
 * calls toolsMoveIn, which slides its items in and gives touch back once they have arrived.
 */
#include "game/treatment/WireBrace.h"

#include <algorithm>
#include <limits>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"

namespace molarix {
namespace {

// These order the screen's own children, except kMouthZ, which counts only inside the character.
// Clips and wires at 8 pass over the glue and hooks at 4, but a holder at 10 lies over a laid
// wire.
constexpr int kCharacterZ = 3;
constexpr int kMouthZ = 1;
constexpr int kGlueOverlayZ = 3;
constexpr int kSlotMarkZ = 4;
constexpr int kHolderZ = 10;
constexpr int kItemZ = 8;
constexpr int kHintZ = 20;
constexpr int kForwardZ = 26;
// The largest int, so no other z can put a sprite above a held slot tool.
constexpr int kHeldZ = std::numeric_limits<int>::max();

// The delays hang together: a slide takes 0.4 s, so touch and the hiding of a departed tool, both
// at 0.6 s, come after it has finished. Lengthening kSlide past 0.6 would let items be grabbed, or
// vanish, on the way.
constexpr float kSlide = 0.4f;            // every item's slide into the tray, or away
constexpr float kTouchAfterStage = 0.6f;  // touch comes back this long after items start in
constexpr float kGoneAfter = 0.6f;        // a tool that slid away is hidden this long after
constexpr float kStageDelay = 0.5f;       // a new stage's items start this long after
constexpr float kArrivalSparkle = 0.5f;
constexpr float kGlueSparkle = 0.5f;
constexpr float kWireSparkle = 0.6f;
constexpr float kGlueFade = 0.2f;
// Just longer than kGlueFade, so that the final opacity is set after the fade has ended.
constexpr float kGlueSet = 0.205f;
constexpr float kFixPause = 0.65f;  // touch is off this long after each hook and holder
constexpr float kReturn = 0.5f;     // every trip home
constexpr float kHomeDelay = 0.2f;  // between arriving home and touch coming back
constexpr float kJellyEvery = 2.0f;

constexpr const char* kCharacterPicture = "character-%d-braces.png";
constexpr const char* kMouthPicture = "mouth-braces-%d.png";
constexpr const char* kFirstGlueOverlay = "glue1.png";
constexpr const char* kHookPicture = "teeth-hook.png";
constexpr const char* kHolderPicture = "teeth-hook-holder.png";
constexpr const char* kForward = "forward.png";
constexpr const char* kForwardPressed = "forward-hover.png";

constexpr const char* kPlacedSound = "clipPlacing.mp3";
constexpr const char* kGlueSound = "PasteCream.mp3";
constexpr const char* kHolderSound = "ballPlacing.mp3";
constexpr const char* kClickSound = "click.mp3";

void playEffect(const char* file) {
    mx::Director::get().audio().playEffect(file);
}

}  // namespace

// The callbacks read members when they run, so the stages can be defined here although no sprite
// exists before creatGameScreen.
WireBrace::WireBrace() : TreatmentScreen(treatment::valuesFor(treatment::Screen::Wire)) {
    // Each stage's items come in 0.5 s after it begins; a stage is over only when a
    // touch ends, never in the middle of a drag.
    auto moveIn = [this] { toolsMoveIn(); };
    auto hideHint = [this] { toolHint_->setVisible(false); };
    const auto touchEnd = treatment::StageEnd::TouchEnd;
    auto allClips = [this] {
        return std::all_of(clipPlaced_.begin(), clipPlaced_.end(), [](bool b) { return b; });
    };
    // The list order must match the Stage enum. A .next value is a zero-based index while the enum
    // starts at 1, and fittingStage adds the one: .next = 3 leads to index 3, Stage::Welding (4).
    // Welding arms sparkle slot 2 at once, ahead of the toolParticle call at 0.6 s. Finished has
    // no done test.
    defineStages({
        {.name = "Clips",
         .entry = {{"toolsMoveIn", values_.toolsInDelay, moveIn}},
         .done = allClips,
         .end = touchEnd,
         .next = 1},
        {.name = "GlueAndHooks",
         .entry = {{"toolsMoveIn", kStageDelay, moveIn}},
         .done = [this] { return glueDone_ && hooksDone_; },
         .end = touchEnd,
         .next = 2},
        {.name = "Wires",
         .entry = {{"hideHint", 0, hideHint}, {"toolsMoveIn", kStageDelay, moveIn}},
         .done = [this] { return upperWirePlaced_ && lowerWirePlaced_; },
         .end = touchEnd,
         .next = 3},
        {.name = "Welding",
         .entry = {{"sparkleSlot", 0, [this] { particleSlot_.arm(2); }},
                   {"toolsMoveIn", kStageDelay, moveIn},
                   {"wireSparkle", kWireSparkle, [this] { toolParticle(); }}},
         .done = [this] { return weldDone_; },
         .end = touchEnd,
         .next = 4},
        {.name = "Finished",
         .entry = {{"hideHint", 0, hideHint}, {"toolsMoveIn", kStageDelay, moveIn}},
         .end = treatment::StageEnd::Explicit},
    });
}

std::shared_ptr<WireBrace> WireBrace::create() {
    return createInitialised<WireBrace>();
}

mx::ScenePtr WireBrace::scene() {
    return sceneWith(create());
}

// The order matters. The patient gives the picture numbers and the room gives the tray; zoom_ and
// mouthCentre_ must be final before anything is put on the teeth; and the sprites must exist
// before addTools, which copies their pointers into the records.
void WireBrace::creatGameScreen() {
    mx::Log& log = mx::Director::get().log();
    readPatient();
    log.print("Mouth : %d", mouthImageNumber_);

    buildRoom();
    character_ = addScaledSprite(this, numbered(kCharacterPicture, characterNumber_), kCharacterZ,
                                 tray_->getPosition());
    // Anchored at the middle of its bottom edge, so the character's position is its foot.
    // teethFromFoot and pointOn both depend on this.
    character_->setAnchorPoint({0.5f, 0.0f});
    auto mouth = mx::Sprite::create(numbered(kMouthPicture, mouthImageNumber_));
    const float usual = character_->getScale();
    // The zoom is worked out from the teeth's width at the usual scale, so this must come before
    // the character is enlarged.
    zoom_ = closeUpZoom(mouth->getContentSize().width * usual);
    // Zoomed about the teeth, which stay where the usual close-up has them: the face
    // grows up and out, and its chin further behind the tray.
    const mx::Size closeUp = character_->getContentSize();
    // mouthAt is a fraction of the picture, and x is taken from the middle because of the anchor.
    // With mouthAt (0.5, 0.6), a picture 500 high and a usual scale of 1, the teeth are 300 above
    // the foot. A zoom of 1.2 lowers the foot by 60 and puts the teeth 360 above it, so they are
    // still at 300.
    const mx::Vec2 teethFromFoot{(values_.mouthAt.x - 0.5f) * closeUp.width * usual,
                                 values_.mouthAt.y * closeUp.height * usual};
    character_->setScale(usual * zoom_);
    character_->setPosition(character_->getPosition() - teethFromFoot * (zoom_ - 1));
    const mx::Size box = character_->getBoundingBox().size;
    log.print("CharacterPosition X %f", double(character_->getPositionX()));
    log.print("CharacterPosition Y %f", double(character_->getPositionY()));
    log.print("CharacterBox X %f", double(box.width));
    log.print("CharacterBox Y %f", double(box.height));

    // A child's position is in the character's unscaled units, so neither the usual scale nor the
    // zoom is applied here.
    mouth->setPosition(values_.mouthAt.x * closeUp.width, values_.mouthAt.y * closeUp.height);
    mouth_ = character_->addChild(std::move(mouth), kMouthZ);
    // Taken after the character has been scaled and moved. It serves as a position for the
    // screen's own children, so it holds only while the screen itself is neither moved nor scaled.
    mouthCentre_ = character_->convertToWorldSpace(mouth_->getPosition());
    log.print("pos.x = %f", double(mouthCentre_.x));
    log.print("pos.y = %f", double(mouthCentre_.y));

    // Clips are made at the origin and hidden; toolsMoveIn shows them and gives them their places
    // in the tray.
    for (int k = 0; k < wire::kClipCount; ++k) {
        clips_[k] = addScaledSprite(this, wire::kClips[k].picture, kItemZ, {});
        clips_[k]->setVisible(false);
    }
    // A second picture of each clip waits hidden in its fitted place. A hit hides the dragged clip
    // and shows this one, so the dragged sprite never has to be lined up.
    for (int k = 0; k < wire::kClipCount; ++k) {
        fittedClips_[k] =
            addOnTeeth(wire::kClips[k].fitted, kItemZ, pointOn(wire::kClips[k].fittedAt));
        fittedClips_[k]->setVisible(false);
    }
    glueTool_ = addSlotTool(wire::kGlueTool, &glueTip_);
    hookTool_ = addSlotTool(wire::kHookTool, &hookTip_);
    const mx::Vec2 wiresWaiting = trayPoint(wire::kWireWaiting.x, wire::kWireWaiting.y);
    // The wires are laid over the teeth, so they come in at the teeth's scale.
    upperWire_ = addOnTeeth(wire::kUpperWire.picture, kItemZ, wiresWaiting);
    lowerWire_ = addOnTeeth(wire::kLowerWire.picture, kItemZ, wiresWaiting);
    upperWire_->setVisible(false);
    lowerWire_->setVisible(false);
    weldTool_ = addSlotTool(wire::kWeldTool, &weldTip_);

    auto forward = mx::MenuItemImage::create(kForward, kForwardPressed,
                                             [this](mx::MenuItem*) { nextButton(); });
    Utils::makeMultiResolution(forward.get());
    forward->setPosition(Utils::getMultiResolutionPoint(wire::kForwardAt.x, wire::kForwardAt.y));
    forward->setVisible(false);
    auto menu = mx::Menu::create();
    // The parent takes ownership and hands back a plain pointer, so the stored pointer is good
    // only while the menu keeps its child.
    forwardButton_ = menu->addChild(std::move(forward));
    forwardMenu_ = addChild(std::move(menu), kForwardZ);

    // The hint stands on the right, half way between the teeth and the tray's rim, so
    // that it keeps clear of both however far the close-up is zoomed.
    const float teethBottom =
        mouthCentre_.y - 0.5f * mouth_->getContentSize().height * character_->getScale();
    // The mouth inherits the character's scale, hence the product in teethBottom. With the centre
    // at 500, a mouth 200 high and a scale of 1.5, the teeth end at 350; a rim at 250 then puts
    // the hint at 300.
    toolHint_ = addScaledSprite(this, wire::kGlueTool.hint, kHintZ,
                                {wire::kHintX * winSize_.width, 0.5f * (teethBottom + trayRim())});
    toolHint_->setVisible(false);

    // The close-up shows no eyes: there is nothing to place on it.
    createSprites();
    // Must follow createSprites, which leaves the marks at the origin; this moves them to the
    // teeth.
    mouthItemSet();
    addTools();
    startBlinkingAndTools();
}

// The tool waits hidden at its waiting point. Its tip goes back through `tip`, because slots are
// tested against the tip and not the whole tool.
mx::Sprite* WireBrace::addSlotTool(const wire::SlotToolRow& row, mx::Sprite** tip) {
    mx::Sprite* tool =
        addScaledSprite(this, row.picture, row.z, trayPoint(row.waiting.x, row.waiting.y));
    tool->setVisible(false);
    *tip = addTip(tool, {row.tip, wire::kTipScale, wire::kTipScale, 0});
    return tool;
}

// Takes the smaller of what the screen's shape asks for and what the teeth's width allows, but
// never less than 1. If `taller` is 1.3 and `widest` 1.2 the result is 1.2; if either is 0.9 it is
// 1, so teeth already over the width limit are not shrunk. teethWidth must not be zero.
float WireBrace::closeUpZoom(float teethWidth) const {
    const float taller = winSize_.height / winSize_.width / wire::kReferenceAspect;
    const float widest = wire::kTeethWidthAtMost * winSize_.width / teethWidth;
    return std::max(1.0f, std::min(taller, widest));
}

mx::Sprite* WireBrace::addOnTeeth(const std::string& file, int z, mx::Vec2 at) {
    mx::Sprite* sprite = addScaledSprite(this, file, z, at);
    // Multiplies the scale the sprite was given on creation, so zoom_ has to be set before the
    // call.
    sprite->setScale(sprite->getScale() * zoom_);
    return sprite;
}

// Offsets are fractions of the character's zoomed bounding box, even when they start from the
// mouth. From a base of (300, 500) and a box of 400 by 800, an offset of (0.1, -0.05) gives (340,
// 460).
mx::Vec2 WireBrace::pointOn(const wire::Place& place) const {
    const mx::Size box = character_->getBoundingBox().size;
    const mx::Vec2 base =
        place.from == wire::From::Character ? character_->getPosition() : mouthCentre_;
    return {base.x + place.at.x * box.width, base.y + place.at.y * box.height};
}

void WireBrace::createSprites() {
    glueOverlay_ = addOnTeeth(kFirstGlueOverlay, kGlueOverlayZ, mouthCentre_);
    glueOverlay_->setOpacity(wire::kGlueOverlayOpacity);
    // Makes one hidden mark per slot. Visibility is more than looks here: a hidden mark means that
    // its slot is still to be done.
    auto marks = [this](Slots& sprites, auto pictureOf, int z) {
        for (int i = 0; i < wire::kSlotCount; ++i) {
            sprites[i] = addOnTeeth(pictureOf(i), z, {});
            sprites[i]->setVisible(false);
        }
    };
    marks(
        glueSpots_, [](int i) { return wire::kSlots[i].glue; }, kSlotMarkZ);
    // Starts at zero so that glueFix can make a spot visible at once and still fade it in.
    for (mx::Sprite* spot : glueSpots_) {
        spot->setOpacity(0);
    }
    marks(
        hooks_, [](int) { return kHookPicture; }, kSlotMarkZ);
    marks(
        hookHolders_, [](int) { return kHolderPicture; }, kHolderZ);
}

void WireBrace::mouthItemSet() {
    const wire::MouthRow* row = wire::mouthRow(mouthImageNumber_);
    if (!row) {
        return;  // nothing is placed: the glue can never be finished
    }
    // Replaces the first overlay picture, which only served to create the sprite, with the one for
    // this mouth.
    glueOverlay_->setTexture(row->glueOverlay);
    for (int i = 0; i < wire::kSlotCount; ++i) {
        const wire::SlotRow& slot = wire::kSlots[i];
        if (slot.onLongMouthsOnly && !row->longMouth) {
            continue;
        }
        // The three marks of a slot share one point, so a hook lands on its glue and a holder on
        // its hook.
        const mx::Vec2 at = pointOn(slot.place);
        glueSpots_[i]->setPosition(at);
        hooks_[i]->setPosition(at);
        hookHolders_[i]->setPosition(at);
    }
}

// The tools in their groups: the clips take turns; the glue tube, the hook tool, each
// wire and the weld tool stand alone, and touching one before its time does nothing.
void WireBrace::addTools() {
    for (int k = 0; k < wire::kClipCount; ++k) {
        mx::Sprite* clip = clips_[k];
        const wire::Place target = wire::kClips[k].target;
        // The clips share group 0 and differ only in the index and sprite captured. The target
        // point is worked out at each test. A hit sets clipPlaced_, which stops a second hit, bars
        // the clip from following and lets staysPut keep it from going home.
        clipTools_[k] = &addTool({
            .sprite = clip,
            .group = 0,
            .done = &clipPlaced_[k],
            .ready = [this] { return fittingStage() == Stage::Clips; },
            .mayFollow = [this, k] { return !clipPlaced_[k]; },
            .targets = 1,
            .onTarget =
                [this, k, clip, target](int) {
                    return !clipPlaced_[k] && helper_->ifContainPoint(clip, pointOn(target));
                },
            .hit =
                [this, k, clip](int) {
                    playEffect(kPlacedSound);
                    clip->setVisible(false);
                    fittedClips_[k]->setVisible(true);
                    clipPlaced_[k] = true;
                },
        });
    }
    // Gives back a test that looks up the stage each time it is called, not once when the tools
    // are registered.
    auto inStage = [this](Stage stage) {
        return [this, stage] { return fittingStage() == stage; };
    };
    glueRecord_ = &addSlotWork(glueTool_, glueTip_, 1, &glueDone_, inStage(Stage::GlueAndHooks),
                               wire::kGlueTool.hint, glueSpots_, glued_, &WireBrace::glueFix);
    // Hooks share a stage with the glue but wait for glueDone_, which is set only at a touch end.
    // Mind the names: weldFix serves the hook tool, and the weld tool below uses ballFix.
    hookRecord_ = &addSlotWork(
        hookTool_, hookTip_, 2, &hooksDone_,
        [this] { return fittingStage() == Stage::GlueAndHooks && glueDone_; }, wire::kHookTool.hint,
        hooks_, hooked_, &WireBrace::weldFix);
    upperRecord_ =
        &addWire(upperWire_, wire::kUpperWire, 3, upperWirePlaced_, inStage(Stage::Wires));
    // The extra condition keeps the lower wire idle until the upper one is laid.
    lowerRecord_ = &addWire(lowerWire_, wire::kLowerWire, 4, lowerWirePlaced_,
                            [this] { return fittingStage() == Stage::Wires && upperWirePlaced_; });
    weldRecord_ = &addSlotWork(weldTool_, weldTip_, 5, &weldDone_, inStage(Stage::Welding),
                               wire::kWeldTool.hint, hookHolders_, welded_, &WireBrace::ballFix);
}

// The callbacks hold `marks` and `worked` by reference, so both must outlive the record; the
// callers pass members. `fix` must make the mark visible. For slot 3, a touch of the tip sets
// worked[3] and shows the mark, and from then on onTarget(3) is false however long the tip stays
// there.
treatment::Tool& WireBrace::addSlotWork(mx::Sprite* tool, mx::Sprite* tip, int group,
                                        const bool* done, std::function<bool()> ready,
                                        const char* hint, const Slots& marks, SlotFlags& worked,
                                        void (WireBrace::*fix)(mx::Sprite*)) {
    return addTool({
        .sprite = tool,
        .tip = tip,
        .group = group,
        .done = done,
        .ready = std::move(ready),
        .dragged =
            [this, hint] {
                // One hint sprite serves the three slot tools, so its picture is changed at each
                // drag before it is shown.
                toolHint_->setTexture(hint);
                toolHint_->setVisible(true);
            },
        .targets = wire::kSlotCount,
        // A mark is shown the moment its slot is done, so each slot is done once.
        .onTarget =
            [this, tool, tip, &marks](int i) {
                return !marks[i]->isVisible() &&
                       helper_->ifContainPointChild(tool, tip, marks[i]->getPosition());
            },
        .hit =
            [this, &marks, &worked, fix](int i) {
                worked[i] = true;
                (this->*fix)(marks[i]);
            },
        // Held, it stands above everything and stays there.
        .picked = [tool] { tool->setLocalZOrder(kHeldZ); },
    });
}

// `row` and `placed` are captured by reference and must outlive the record. The wire counts as
// laid when it meets the glue spot of its row's slot, so that spot must already have its position,
// though it need not be visible.
treatment::Tool& WireBrace::addWire(mx::Sprite* wire, const wire::WireRow& row, int group,
                                    bool& placed, std::function<bool()> ready) {
    return addTool({
        .sprite = wire,
        .group = group,
        .done = &placed,
        .ready = std::move(ready),
        .mayFollow = [&placed] { return !placed; },
        .targets = 1,
        .onTarget = [this, wire, &row, &placed](
                        int) { return !placed && helper_->ifColllide(wire, glueSpots_[row.slot]); },
        .hit =
            [this, wire, &row, &placed](int) {
                playEffect(kPlacedSound);
                placed = true;
                const mx::Sprite* glue = glueSpots_[row.slot];
                // Snaps the wire into place: x is the spot's x plus a share of the wire's width,
                // and y is a multiple of the height of a spot that may belong to another slot. A
                // spot at x 200, rightOf 0.5 and a width of 300 give 350; heightTimes 1.02 and a
                // height of 400 give 408.
                wire->setPosition(
                    glue->getPositionX() + row.rightOf * wire->getBoundingBox().size.width,
                    row.heightTimes * glueSpots_[row.heightSlot]->getPositionY());
            },
    });
}

// Null both when nothing is held and when the held item is some other tool.
mx::Sprite* WireBrace::heldClip() const {
    for (mx::Sprite* clip : clips_) {
        if (clip == heldTool_) {
            return clip;
        }
    }
    return nullptr;
}

// Needs the records, so it may be called only after addTools. An item without a record is reported
// where it stands now.
mx::Vec2 WireBrace::homePoint(const mx::Sprite* item) const {
    for (const treatment::Tool* tool :
         {clipTools_[0], clipTools_[1], clipTools_[2], clipTools_[3], glueRecord_, hookRecord_,
          upperRecord_, lowerRecord_, weldRecord_}) {
        if (tool->sprite == item) {
            return tool->home;
        }
    }
    return item->getPosition();
}

void WireBrace::slideHome(treatment::Tool& tool, mx::Vec2 trayFraction) {
    // The home is stored before the slide begins, so it is the end point even while the item is
    // still moving.
    tool.home = trayPoint(trayFraction.x, trayFraction.y);
    slideTo(tool.sprite, tool.home, kSlide);
}

// The slide ends at 0.4 s and `remove` hides the tool at 0.6 s, out of view by then. Each tool
// passes its own timer name, since the glue tube and the hook tool leave together.
void WireBrace::moveAway(mx::Sprite* tool, mx::Vec2 to, const char* removeTimer,
                         void (WireBrace::*remove)()) {
    tool->runAction(mx::moveTo(kSlide, to));
    stageAfter(removeTimer, kGoneAfter, [this, remove] { (this->*remove)(); });
}

// Runs from a stage's entry timer, so fittingStage already names the new stage. Later stages
// switch touch off first, so that nothing can be grabbed while it slides.
void WireBrace::toolsMoveIn() {
    switch (fittingStage()) {
        case Stage::Clips:
            for (int k = 0; k < wire::kClipCount; ++k) {
                clips_[k]->setVisible(true);
                // A clip already fitted gets no slide.
                if (!clipPlaced_[k]) {
                    slideHome(*clipTools_[k], wire::kClips[k].home);
                }
            }
            break;
        case Stage::GlueAndHooks:
            setTouchEnabled(false);
            slideHome(*glueRecord_, wire::kGlueTool.home);
            slideHome(*hookRecord_, wire::kHookTool.home);
            // At 0.5 s, just after the 0.4 s slide has brought the tools to rest.
            stageAfter("arrivalSparkle", kArrivalSparkle, [this] { toolParticle(); });
            break;
        case Stage::Wires:
            setTouchEnabled(false);
            for (mx::Sprite* tool : {glueTool_, hookTool_}) {
                // Straight down and off the screen: from (200, 150) the tool goes to (200, -300).
                // This relies on the tool standing at a positive y.
                const mx::Vec2 p = tool->getPosition();
                const bool glue = tool == glueTool_;
                moveAway(tool, {p.x, -2.0f * p.y}, glue ? "glueRemove" : "hookRemove",
                         glue ? &WireBrace::glueRemove : &WireBrace::hookRemove);
            }
            slideHome(*upperRecord_, wire::kUpperWire.home);
            slideHome(*lowerRecord_, wire::kLowerWire.home);
            break;
        case Stage::Welding:
            setTouchEnabled(false);
            slideHome(*weldRecord_, wire::kWeldTool.home);
            break;
        case Stage::Finished:
            setTouchEnabled(false);
            forwardButton_->setVisible(true);
            every("completeAnim", kJellyEvery, [this] { completeAnim(); });
            moveAway(weldTool_, trayPoint(wire::kWeldGone.x, wire::kWeldGone.y), "weldRemove",
                     &WireBrace::weldRemove);
            break;
    }
    // Reached from every case, Finished included, where touch is needed for the forward button.
    armEnableMainTouch(kTouchAfterStage);
}

void WireBrace::glueRemove() {
    glueTool_->setVisible(false);
}

void WireBrace::hookRemove() {
    hookTool_->setVisible(false);
}

void WireBrace::weldRemove() {
    weldTool_->setVisible(false);
}

// Showing the spot marks the slot as done at once, while the fade takes 0.2 s. Unlike a hook or a
// holder, glue does not pause touch.
void WireBrace::glueFix(mx::Sprite* spot) {
    toolHint_->setVisible(false);
    playEffect(kGlueSound);
    spot->setVisible(true);
    spot->runAction(mx::fadeIn(kGlueFade));
    spot->runAction(mx::sequence({
        mx::delayTime(kGlueSet),
        mx::callFunc([this, spot] { glueFixOpactiy(spot); }),
    }));
}

void WireBrace::glueFixOpactiy(mx::Sprite* spot) {
    // Sets full opacity outright, whatever value the fade's last step left.
    spot->setOpacity(255);
}

void WireBrace::pauseTouch() {
    setTouchEnabled(false);
    armEnableMainTouch(kFixPause);
}

void WireBrace::weldFix(mx::Sprite* hook) {
    toolHint_->setVisible(false);
    playEffect(kPlacedSound);
    pauseTouch();
    hook->setVisible(true);
}

void WireBrace::ballFix(mx::Sprite* holder) {
    toolHint_->setVisible(false);
    playEffect(kHolderSound);
    pauseTouch();
    holder->setVisible(true);
}

// The done flags for slots are worked out only here, so finishing the last tooth in mid-drag
// changes nothing until the finger lifts.
void WireBrace::release() {
    // The held item goes home (a fitted clip or a laid wire stays); the stage that is
    // done moves on when this touch end has been handled.
    returnHeldTool();
    mouthCheckScreenChange();
}

// Looks at the first requiredSlots flags only: with 6 required, flags 0 to 5 must be set and later
// ones are ignored. The count must not exceed kSlotCount. A mouth without a row is never finished.
bool WireBrace::allRequired(const SlotFlags& done) const {
    const wire::MouthRow* row = wire::mouthRow(mouthImageNumber_);
    return row &&
           std::all_of(done.begin(), done.begin() + row->requiredSlots, [](bool b) { return b; });
}

void WireBrace::mouthCheckScreenChange() {
    if (!wire::mouthRow(mouthImageNumber_)) {
        return;
    }
    // The test of glueDone_ makes this happen once, so later touch ends do not repeat the sparkle.
    // Slot 1 is armed before toolParticle is due.
    if (!glueDone_ && allRequired(glued_)) {
        glueDone_ = true;
        particleSlot_.arm(1);
        stageAfter("glueSparkle", kGlueSparkle, [this] { toolParticle(); });
    }
    if (!hooksDone_ && allRequired(hooked_)) {
        hooksDone_ = true;
    }
    // Needs no such guard, as setting the flag again has no further effect.
    if (allRequired(welded_)) {
        weldDone_ = true;
    }
}

// A clip is answered from its own flag; an item that is neither clip nor wire always goes home.
bool WireBrace::staysPut(const mx::Sprite* item) const {
    for (int k = 0; k < wire::kClipCount; ++k) {
        if (item == clips_[k]) {
            return clipPlaced_[k];
        }
    }
    return (item == upperWire_ && upperWirePlaced_) || (item == lowerWire_ && lowerWirePlaced_);
}

void WireBrace::moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) {
    // Returns before touch is switched off, because no trip home would follow to switch it on
    // again.
    if (staysPut(sprite)) {
        return;
    }
    toolHint_->setVisible(false);
    setTouchEnabled(false);
    // Touch comes back from the end of this sequence, 0.5 + 0.2 = 0.7 s after it starts. Stopping
    // the action early would leave touch off.
    sprite->runAction(mx::sequence({
        mx::moveTo(kReturn, point),
        mx::delayTime(kHomeDelay),
        mx::callFunc([this] { enableMainTouch(); }),
    }));
}

// `slot` indexes the sparkle table unchecked; the entries are fractions of the tray. This screen
// arms slots 1 and 2.
mx::Vec2 WireBrace::particleSlotPosition(int slot) const {
    const mx::Vec2 f = wire::kSparkles[slot];
    return trayPoint(f.x, f.y);
}

// Plays a single wobble; the repeating timer started in the Finished stage makes it recur every 2
// s.
void WireBrace::completeAnim() {
    helper_->createJellyAnimationOnce(forwardButton_);
}

void WireBrace::nextButton() {
    playEffect(kClickSound);
    leaveForNextScreen();
}

}  // namespace molarix
