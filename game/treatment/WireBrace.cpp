#include "game/treatment/WireBrace.h"

#include <algorithm>
#include <limits>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"

namespace molarix {
namespace {

constexpr int kCharacterZ = 3;
constexpr int kMouthZ = 1;
constexpr int kGlueOverlayZ = 3;
constexpr int kSlotMarkZ = 4;
constexpr int kHolderZ = 10;
constexpr int kItemZ = 8;
constexpr int kHintZ = 20;
constexpr int kForwardZ = 26;
constexpr int kHeldZ = std::numeric_limits<int>::max();

constexpr float kSlide = 0.4f;            // every item's slide into the tray, or away
constexpr float kTouchAfterStage = 0.6f;  // touch comes back this long after items start in
constexpr float kGoneAfter = 0.6f;        // a tool that slid away is hidden this long after
constexpr float kStageDelay = 0.5f;       // a new stage's items start this long after
constexpr float kArrivalSparkle = 0.5f;
constexpr float kGlueSparkle = 0.5f;
constexpr float kWireSparkle = 0.6f;
constexpr float kGlueFade = 0.2f;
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

WireBrace::WireBrace() : TreatmentScreen(treatment::valuesFor(treatment::Screen::Wire)) {
}

std::shared_ptr<WireBrace> WireBrace::create() {
    return createInitialised<WireBrace>();
}

mx::ScenePtr WireBrace::scene() {
    return sceneWith(create());
}

void WireBrace::creatGameScreen() {
    mx::Log& log = mx::Director::get().log();
    readPatient();
    log.print("Mouth : %d", mouthImageNumber_);
    fittingStage_ = Stage::Clips;

    buildRoom();
    character_ = addScaledSprite(this, numbered(kCharacterPicture, characterNumber_), kCharacterZ,
                                 tray_->getPosition());
    character_->setAnchorPoint({0.5f, 0.0f});
    const mx::Size box = character_->getBoundingBox().size;
    log.print("CharacterPosition X %f", double(character_->getPositionX()));
    log.print("CharacterPosition Y %f", double(character_->getPositionY()));
    log.print("CharacterBox X %f", double(box.width));
    log.print("CharacterBox Y %f", double(box.height));

    auto mouth = mx::Sprite::create(numbered(kMouthPicture, mouthImageNumber_));
    const mx::Size closeUp = character_->getContentSize();
    mouth->setPosition(values_.mouthAt.x * closeUp.width, values_.mouthAt.y * closeUp.height);
    mouth_ = character_->addChild(std::move(mouth), kMouthZ);
    mouthCentre_ = character_->convertToWorldSpace(mouth_->getPosition());
    log.print("pos.x = %f", double(mouthCentre_.x));
    log.print("pos.y = %f", double(mouthCentre_.y));

    for (int k = 0; k < wire::kClipCount; ++k) {
        clips_[k] = addScaledSprite(this, wire::kClips[k].picture, kItemZ, {});
        clips_[k]->setVisible(false);
    }
    for (int k = 0; k < wire::kClipCount; ++k) {
        fittedClips_[k] = addScaledSprite(this, wire::kClips[k].fitted, kItemZ,
                                          pointOn(wire::kClips[k].fittedAt));
        fittedClips_[k]->setVisible(false);
    }
    glueTool_ = addTool(wire::kGlueTool, &glueTip_);
    hookTool_ = addTool(wire::kHookTool, &hookTip_);
    const mx::Vec2 wiresWaiting = trayPoint(wire::kWireWaiting.x, wire::kWireWaiting.y);
    upperWire_ = addScaledSprite(this, wire::kUpperWire.picture, kItemZ, wiresWaiting);
    lowerWire_ = addScaledSprite(this, wire::kLowerWire.picture, kItemZ, wiresWaiting);
    upperWire_->setVisible(false);
    lowerWire_->setVisible(false);
    weldTool_ = addTool(wire::kWeldTool, &weldTip_);

    auto forward = mx::MenuItemImage::create(kForward, kForwardPressed,
                                             [this](mx::MenuItem*) { nextButton(); });
    Utils::makeMultiResolution(forward.get());
    forward->setPosition(Utils::getMultiResolutionPoint(wire::kForwardAt.x, wire::kForwardAt.y));
    forward->setVisible(false);
    auto menu = mx::Menu::create();
    forwardButton_ = menu->addChild(std::move(forward));
    forwardMenu_ = addChild(std::move(menu), kForwardZ);

    toolHint_ =
        addScaledSprite(this, wire::kGlueTool.hint, kHintZ,
                        {wire::kHintAt.x * winSize_.width, wire::kHintAt.y * winSize_.height});
    toolHint_->setVisible(false);

    // The close-up shows no eyes: there is nothing to place on it.
    createSprites();
    mouthItemSet();
    startBlinkingAndTools();
}

mx::Sprite* WireBrace::addTool(const wire::SlotToolRow& row, mx::Sprite** tip) {
    mx::Sprite* tool =
        addScaledSprite(this, row.picture, row.z, trayPoint(row.waiting.x, row.waiting.y));
    tool->setVisible(false);
    *tip = addTip(tool, {row.tip, wire::kTipScale, wire::kTipScale, 0});
    return tool;
}

mx::Vec2 WireBrace::pointOn(const wire::Place& place) const {
    const mx::Size box = character_->getBoundingBox().size;
    const mx::Vec2 base =
        place.from == wire::From::Character ? character_->getPosition() : mouthCentre_;
    return {base.x + place.at.x * box.width, base.y + place.at.y * box.height};
}

void WireBrace::createSprites() {
    glueOverlay_ = addScaledSprite(this, kFirstGlueOverlay, kGlueOverlayZ, mouthCentre_);
    glueOverlay_->setOpacity(wire::kGlueOverlayOpacity);
    auto marks = [this](Slots& sprites, auto pictureOf, int z) {
        for (int i = 0; i < wire::kSlotCount; ++i) {
            sprites[i] = addScaledSprite(this, pictureOf(i), z, {});
            sprites[i]->setVisible(false);
        }
    };
    marks(
        glueSpots_, [](int i) { return wire::kSlots[i].glue; }, kSlotMarkZ);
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
    glueOverlay_->setTexture(row->glueOverlay);
    for (int i = 0; i < wire::kSlotCount; ++i) {
        const wire::SlotRow& slot = wire::kSlots[i];
        if (slot.onLongMouthsOnly && !row->longMouth) {
            continue;
        }
        const mx::Vec2 at = pointOn(slot.place);
        glueSpots_[i]->setPosition(at);
        hooks_[i]->setPosition(at);
        hookHolders_[i]->setPosition(at);
    }
}

mx::Sprite* WireBrace::itemSprite(Item item) const {
    switch (item) {
        case Glue:
            return glueTool_;
        case Hook:
            return hookTool_;
        case UpperWire:
            return upperWire_;
        case LowerWire:
            return lowerWire_;
        case Weld:
            return weldTool_;
        default:
            return clips_[item - Clip1];
    }
}

WireBrace::Item WireBrace::itemOf(const mx::Sprite* sprite) const {
    for (int i = 0; i < ItemCount; ++i) {
        if (itemSprite(Item(i)) == sprite) {
            return Item(i);
        }
    }
    return ItemCount;
}

mx::Vec2 WireBrace::homePoint(const mx::Sprite* item) const {
    const Item i = itemOf(item);
    return i == ItemCount ? item->getPosition() : homePoints_[i];
}

void WireBrace::slideHome(Item item, mx::Vec2 trayFraction) {
    homePoints_[item] = trayPoint(trayFraction.x, trayFraction.y);
    slideTo(itemSprite(item), homePoints_[item], kSlide);
}

void WireBrace::moveAway(mx::Sprite* tool, mx::Vec2 to, const char* removeTimer,
                         void (WireBrace::*remove)()) {
    tool->runAction(mx::moveTo(kSlide, to));
    after(removeTimer, kGoneAfter, [this, remove] { (this->*remove)(); });
}

void WireBrace::toolsMoveIn() {
    switch (fittingStage_) {
        case Stage::Clips:
            for (int k = 0; k < wire::kClipCount; ++k) {
                clips_[k]->setVisible(true);
                if (!clipPlaced_[k]) {
                    slideHome(Item(Clip1 + k), wire::kClips[k].home);
                }
            }
            break;
        case Stage::GlueAndHooks:
            setTouchEnabled(false);
            slideHome(Glue, wire::kGlueTool.home);
            slideHome(Hook, wire::kHookTool.home);
            after("toolParticle", kArrivalSparkle, [this] { toolParticle(); });
            break;
        case Stage::Wires:
            setTouchEnabled(false);
            for (mx::Sprite* tool : {glueTool_, hookTool_}) {
                const mx::Vec2 p = tool->getPosition();
                moveAway(tool, {p.x, -2.0f * p.y}, tool == glueTool_ ? "glueRemove" : "hookRemove",
                         tool == glueTool_ ? &WireBrace::glueRemove : &WireBrace::hookRemove);
            }
            slideHome(UpperWire, wire::kUpperWire.home);
            slideHome(LowerWire, wire::kLowerWire.home);
            break;
        case Stage::Welding:
            setTouchEnabled(false);
            slideHome(Weld, wire::kWeldTool.home);
            break;
        case Stage::Finished:
            setTouchEnabled(false);
            forwardButton_->setVisible(true);
            every("completeAnim", kJellyEvery, [this] { completeAnim(); });
            moveAway(weldTool_, trayPoint(wire::kWeldGone.x, wire::kWeldGone.y), "weldRemove",
                     &WireBrace::weldRemove);
            break;
    }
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

bool WireBrace::isWire(const mx::Sprite* sprite) const {
    return sprite && (sprite == upperWire_ || sprite == lowerWire_);
}

bool WireBrace::wirePlaced(const mx::Sprite* wire) const {
    return wire == upperWire_ ? upperWirePlaced_ : lowerWirePlaced_;
}

int WireBrace::clipIndex(const mx::Sprite* clip) const {
    for (int k = 0; k < wire::kClipCount; ++k) {
        if (clips_[k] == clip) {
            return k;
        }
    }
    return -1;
}

void WireBrace::takeUp(mx::Sprite* tool) {
    hold(tool);
    tool->setLocalZOrder(kHeldZ);
}

void WireBrace::pickUp(mx::Vec2 point) {
    // A touch that begins while something is held (a second finger, a lost touch end)
    // first lets go of it. A laid wire stays where it lies; a clip that was not fitted
    // goes home like a tool.
    if (heldTool_ && isWire(heldTool_) && wirePlaced(heldTool_)) {
        heldTool_ = nullptr;
    }
    sendHeldToolHome();
    if (heldClip_ && !clipPlaced_[size_t(clipIndex(heldClip_))]) {
        moveBackSprite(heldClip_, {});
    }
    heldClip_ = nullptr;

    switch (fittingStage_) {
        case Stage::Clips: {
            TurnTool turns[wire::kClipCount];
            for (int k = 0; k < wire::kClipCount; ++k) {
                turns[k] = {clips_[k], &clipPlaced_[k]};
            }
            heldClip_ = pickInTurn(turns, point);
            break;
        }
        case Stage::GlueAndHooks:
            if (!glueDone_ && isTouchable(glueTool_, point)) {
                takeUp(glueTool_);
            }
            if (glueDone_ && !hooksDone_ && isTouchable(hookTool_, point)) {
                takeUp(hookTool_);
            }
            break;
        case Stage::Wires:
            if (!upperWirePlaced_ && isTouchable(upperWire_, point)) {
                hold(upperWire_);
            }
            if (upperWirePlaced_ && !lowerWirePlaced_ && isTouchable(lowerWire_, point)) {
                hold(lowerWire_);
            }
            break;
        case Stage::Welding:
            if (!weldDone_ && isTouchable(weldTool_, point)) {
                takeUp(weldTool_);
            }
            break;
        case Stage::Finished:
            break;
    }
}

void WireBrace::drag(mx::Vec2 point) {
    if (heldClip_) {
        dragClip(point);
    }
    if (heldTool_ == glueTool_) {
        workSlots(point, glueTool_, glueTip_, wire::kGlueTool.hint, glueSpots_, glued_,
                  &WireBrace::glueFix);
    } else if (heldTool_ == hookTool_) {
        workSlots(point, hookTool_, hookTip_, wire::kHookTool.hint, hooks_, hooked_,
                  &WireBrace::weldFix);
    } else if (heldTool_ == weldTool_ && !weldDone_) {
        workSlots(point, weldTool_, weldTip_, wire::kWeldTool.hint, hookHolders_, welded_,
                  &WireBrace::ballFix);
    } else if (isWire(heldTool_)) {
        dragWire(point);
    }
}

void WireBrace::dragClip(mx::Vec2 point) {
    const int k = clipIndex(heldClip_);
    if (clipPlaced_[k]) {
        return;
    }
    heldClip_->setPosition(point);
    if (helper_->ifContainPoint(heldClip_, pointOn(wire::kClips[k].target))) {
        playEffect(kPlacedSound);
        heldClip_->setVisible(false);
        fittedClips_[k]->setVisible(true);
        clipPlaced_[k] = true;
    }
}

void WireBrace::dragWire(mx::Vec2 point) {
    const bool upper = heldTool_ == upperWire_;
    bool& placed = upper ? upperWirePlaced_ : lowerWirePlaced_;
    if (placed) {
        return;
    }
    const wire::WireRow& row = upper ? wire::kUpperWire : wire::kLowerWire;
    mx::Sprite* wire = heldTool_;
    wire->setPosition(point);
    const mx::Sprite* glue = glueSpots_[row.slot];
    if (helper_->ifColllide(wire, glue)) {
        playEffect(kPlacedSound);
        placed = true;
        wire->setPosition(glue->getPositionX() + row.rightOf * wire->getBoundingBox().size.width,
                          row.heightTimes * glueSpots_[row.heightSlot]->getPositionY());
    }
}

void WireBrace::workSlots(mx::Vec2 point, mx::Sprite* tool, mx::Sprite* tip, const char* hint,
                          const Slots& marks, SlotFlags& done,
                          void (WireBrace::*fix)(mx::Sprite*)) {
    toolHint_->setTexture(hint);
    toolHint_->setVisible(true);
    tool->setPosition(point);
    for (int i = 0; i < wire::kSlotCount; ++i) {
        // A mark is shown the moment its slot is done, so each slot is done once.
        if (!marks[i]->isVisible() &&
            helper_->ifContainPointChild(tool, tip, marks[i]->getPosition())) {
            done[i] = true;
            (this->*fix)(marks[i]);
        }
    }
}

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

void WireBrace::release() {
    if (fittingStage_ != Stage::Wires && heldTool_) {
        moveBackSprite(heldTool_, {});
    }
    if (fittingStage_ == Stage::Clips && heldClip_ && !clipPlaced_[clipIndex(heldClip_)]) {
        moveBackSprite(heldClip_, {});
    }
    if (fittingStage_ == Stage::Wires && isWire(heldTool_) && !wirePlaced(heldTool_)) {
        moveBackSprite(heldTool_, {});
    }
    if (fittingStage_ == Stage::Clips &&
        std::all_of(clipPlaced_.begin(), clipPlaced_.end(), [](bool b) { return b; })) {
        goToStage(Stage::GlueAndHooks);
    }
    mouthCheckScreenChange();
    if (fittingStage_ == Stage::GlueAndHooks && glueDone_ && hooksDone_) {
        goToStage(Stage::Wires);
        toolHint_->setVisible(false);
    }
    if (fittingStage_ == Stage::Wires && upperWirePlaced_ && lowerWirePlaced_) {
        goToStage(Stage::Welding);
        particleSlot_.arm(2);
        after("toolParticle", kWireSparkle, [this] { toolParticle(); });
    }
    if (fittingStage_ == Stage::Welding && weldDone_) {
        goToStage(Stage::Finished);
        toolHint_->setVisible(false);
    }
    heldTool_ = nullptr;
    heldClip_ = nullptr;
}

void WireBrace::goToStage(Stage stage) {
    fittingStage_ = stage;
    after("toolsMoveIn", kStageDelay, [this] { toolsMoveIn(); });
}

bool WireBrace::allRequired(const SlotFlags& done) const {
    const wire::MouthRow* row = wire::mouthRow(mouthImageNumber_);
    return row &&
           std::all_of(done.begin(), done.begin() + row->requiredSlots, [](bool b) { return b; });
}

void WireBrace::mouthCheckScreenChange() {
    if (!wire::mouthRow(mouthImageNumber_)) {
        return;
    }
    if (!glueDone_ && allRequired(glued_)) {
        glueDone_ = true;
        particleSlot_.arm(1);
        after("toolParticle", kGlueSparkle, [this] { toolParticle(); });
    }
    if (!hooksDone_ && allRequired(hooked_)) {
        hooksDone_ = true;
    }
    if (allRequired(welded_)) {
        weldDone_ = true;
    }
}

void WireBrace::moveBackSprite(mx::Sprite* sprite, mx::Vec2 /*point*/) {
    toolHint_->setVisible(false);
    setTouchEnabled(false);
    sprite->runAction(mx::sequence({
        mx::moveTo(kReturn, homePoint(sprite)),
        mx::delayTime(kHomeDelay),
        mx::callFunc([this] { enableMainTouch(); }),
    }));
}

mx::Vec2 WireBrace::particleSlotPosition(int slot) const {
    const mx::Vec2 f = wire::kSparkles[slot];
    return trayPoint(f.x, f.y);
}

void WireBrace::completeAnim() {
    helper_->createJellyAnimationOnce(forwardButton_);
}

void WireBrace::nextButton() {
    playEffect(kClickSound);
    leaveForNextScreen();
}

}  // namespace molarix
