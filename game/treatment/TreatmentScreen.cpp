/*
 * Runs the shared life of a treatment screen: creation, the blinking portrait, tools, stages and
 * leaving. init() lays down the common parts and calls the derived screen's creatGameScreen(),
 * which builds the room, fills the tool table and the stage list, and starts the first stage. From
 * then on the first point of each touch event goes to pickUp(), drag() or release(), which work on
 * the tool in heldTool_, and then checkStage() asks whether the running stage is over. Named
 * timers drive the blinking, delayed stage steps and the return of touch.
 */
#include "game/treatment/TreatmentScreen.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/menus/Settings.h"
#include "game/shell/HostMessages.h"
#include "game/shell/Progression.h"
#include "game/shell/ScreenRegistry.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

// The tray stands in front of the portrait and hides its lower part. The settings overlay lies
// above the forward button (27 over 26), and the sparkle above both.
constexpr int kBackgroundZ = 0;
constexpr int kCharacterZ = 3;
constexpr int kTrayZ = 6;
constexpr int kSettingsZ = 27;
constexpr int kTopZ = std::numeric_limits<int>::max();
constexpr float kCharacterRise = 0.43f;  // of its own height, above the tray's centre
constexpr float kBackToTitleFade = 1.0f;

constexpr float kFirstOpen = 0.1f;  // the eyes open this long after building
constexpr float kBlinkLength = 0.2f;
constexpr float kHomeDelay = 0.2f;  // between a tool's arrival home and touch coming back
constexpr float kReturnSpeed = 2700.0f;

struct EyeLayout {
    mx::Vec2 left;
    mx::Vec2 right;
};
// Pupil positions in fractions of the portrait, by patient.
constexpr EyeLayout kEyes[] = {
    {{0.394f, 0.699f}, {0.6f, 0.699f}},
    {{0.4f, 0.686f}, {0.585f, 0.686f}},
};

constexpr const char* kForwardPicture = "forward.png";
constexpr const char* kForwardPressed = "forward-hover.png";
constexpr mx::Vec2 kForwardAt{652.8f, 870.4f};  // in the reference layout
constexpr int kForwardZ = 26;
constexpr float kJellyPeriod = 2.0f;
constexpr const char* kClick = "click.mp3";

constexpr const char* kToolDoneEffect = "ToolDone.plist";
constexpr const char* kToolDoneSound = "chimes_roll.mp3";
constexpr float kToolDoneVolume = 1.5f;

// Uses the unscaled content size, because a child's position is given in its parent's own space
// and the parent's scale is applied later. For a 400 by 600 picture, {0.5, 0.5} gives (200, 300).
mx::Vec2 fractionOf(const mx::Node* node, mx::Vec2 f) {
    mx::Size s = node->getContentSize();
    return {f.x * s.width, f.y * s.height};
}

}  // namespace

// Only a reference to the row is kept, so the row must outlive the screen.
TreatmentScreen::TreatmentScreen(const treatment::ScreenValues& values)
    : values_(values),
      helper_(std::make_shared<helping>()),
      particleSlot_(values.particleSlots, values.slotRule) {
}

// The pattern must hold exactly one %d. A result longer than 95 characters is cut to fit the
// buffer.
std::string TreatmentScreen::numbered(const char* pattern, int number) {
    char name[96];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// creatGameScreen() is called from here and not from the constructor, where the derived screen's
// override could not be reached yet.
bool TreatmentScreen::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    // The order decides when the start message goes out and when the ad timer is armed. Overlay
    // first: overlay, start message, building, built message, ad timer. Otherwise: start message,
    // overlay, ad timer, building, and no built message is sent.
    const bool overlayFirst = values_.order == treatment::CreationOrder::OverlayFirst;
    if (!overlayFirst) {
        host::startFlurry(values_.startName);
    }
    setKeypadEnabled(true);
    winSize_ = mx::Director::get().getWinSize();
    // eyeMovementsOpen() does nothing unless this is true, so the first opening depends on it.
    eyesShut_ = true;
    setTouchEnabled(false);
    if (auto overlay = Settings::create()) {
        settingsOverlay_ = addChild(std::move(overlay), kSettingsZ);
    }
    auto armAdCall = [this] {
        if (values_.adTimer) {
            after(values_.adTimer, values_.adDelay, [this] { callAdd(); });
        }
    };
    if (overlayFirst) {
        host::startFlurry(values_.startName);
        creatGameScreen();
        if (values_.builtMessage) {
            host::send(values_.builtMessage);
        }
        armAdCall();
    } else {
        armAdCall();
        creatGameScreen();
    }
    particleSlot_.arm(0);
    return true;
}

void TreatmentScreen::readPatient() {
    const mx::Store& store = mx::Director::get().store();
    characterNumber_ = store.getInt(keys::kCharacterSelect);
    mouthImageNumber_ = store.getInt(progression::keysFor(characterNumber_).stage);
}

mx::Sprite* TreatmentScreen::addScaledSprite(mx::Node* parent, const std::string& file, int z,
                                             mx::Vec2 at) {
    auto sprite = mx::Sprite::create(file);
    Utils::makeMultiResolution(sprite.get());
    sprite->setPosition(at);
    return parent->addChild(std::move(sprite), z);
}

// The tip's scale factors multiply the layout scale it already has instead of replacing it. It is
// made clear by opacity, so its visible flag stays on.
mx::Sprite* TreatmentScreen::addTip(mx::Sprite* tool, const TipPlace& place) {
    mx::Sprite* tip =
        addScaledSprite(tool, "black_container.png", place.z, fractionOf(tool, place.at));
    tip->setScale(tip->getScaleX() * place.scaleX, tip->getScaleY() * place.scaleY);
    tip->setOpacity(0);
    return tip;
}

void TreatmentScreen::buildRoom() {
    auto background = mx::Sprite::create("game-bg.png");
    Utils::makeFullSize(background.get());
    background->setPosition(winSize_.width / 2, winSize_.height / 2);
    background_ = addChild(std::move(background), kBackgroundZ);

    tray_ = addScaledSprite(this, "tray.png", kTrayZ, {});
    // The tray can be placed only after scaling, as its height on the screen is needed: one 200
    // high gets its centre at 100 and its bottom edge at 0.
    tray_->setPosition(winSize_.width / 2, tray_->getBoundingBox().size.height / 2);
}

void TreatmentScreen::buildPortrait(const std::string& mouthFile) {
    buildRoom();

    character_ =
        addScaledSprite(this, numbered("character-%d.png", characterNumber_), kCharacterZ, {});
    character_->setPosition(
        tray_->getPositionX(),
        tray_->getPositionY() + kCharacterRise * character_->getBoundingBox().size.height);

    // The mouth gets no layout scaling of its own. As a child of the portrait it takes on the
    // portrait's scale, and scaling it here would apply that twice.
    auto mouth = mx::Sprite::create(mouthFile);
    mouth->setPosition(fractionOf(character_, values_.mouthAt));
    mouth_ = character_->addChild(std::move(mouth), 1);
    setCharacterItem();
}

// Needs character_ and characterNumber_, so readPatient() and the portrait come first. Patient 2
// takes the second row of eye positions and every other number the first. The pupils have a
// negative z-order and so lie behind the portrait picture, while the closed eyes lie over it.
void TreatmentScreen::setCharacterItem() {
    const EyeLayout& eyes = kEyes[characterNumber_ == 2 ? 1 : 0];
    const int n = characterNumber_;
    auto place = [](const std::string& file, mx::Node* parent, int z, mx::Vec2 at) {
        auto sprite = mx::Sprite::create(file);
        sprite->setPosition(fractionOf(parent, at));
        return parent->addChild(std::move(sprite), z);
    };
    pupilLeft_ = place(numbered("character-%d-puple-left.png", n), character_, -1, eyes.left);
    pupilRight_ = place(numbered("character-%d-puple-rite.png", n), character_, -1, eyes.right);
    irisLeft_ = place(numbered("character-%d-iras-left.png", n), pupilLeft_, 2, {0.5f, 0.5f});
    irisRight_ = place(numbered("character-%d-iras-rite.png", n), pupilRight_, 2, {0.5f, 0.5f});
    eyeClose_ = place(numbered("character-%d-eye-close.png", n), character_, 1, {0.5f, 0.5f});
}

// Call it after defineStages(), or no stage starts. With a blinkPeriod of 0 or less neither blink
// timer is started, and the eyes stay as they were built.
void TreatmentScreen::startBlinkingAndTools() {
    if (values_.blinkPeriod > 0) {
        every("eyeMovementsOpen", kFirstOpen, [this] { eyeMovementsOpen(); });
        every("eyeMovementsShut", values_.blinkPeriod, [this] { eyeMovementsShut(); });
    }
    if (!stages_.empty()) {
        goToStage(0);
    }
}

void TreatmentScreen::eyeMovementsShut() {
    if (!eyesShut_) {
        eyeClose_->setVisible(true);
        eyesShut_ = true;
        // This timer repeats, but eyeMovementsOpen() removes it on its first run, so each shutting
        // is followed by one opening 0.2 s later.
        every("eyeMovementsOpen", kBlinkLength, [this] { eyeMovementsOpen(); });
    }
}

void TreatmentScreen::eyeMovementsOpen() {
    if (eyesShut_) {
        eyeClose_->setVisible(false);
        eyesShut_ = false;
        unschedule("eyeMovementsOpen");
    }
}

// The offsets count from the tray's centre, so fx runs from -0.5 at the left edge to 0.5 at the
// right. With the centre at x = 400 and a width of 800, fx = -0.25 gives x = 200.
mx::Vec2 TreatmentScreen::trayPoint(float fx, float fy) const {
    mx::Size s = tray_->getBoundingBox().size;
    return {tray_->getPositionX() + fx * s.width, tray_->getPositionY() + fy * s.height};
}

float TreatmentScreen::trayRim() const {
    // The tray picture's clear band above its rim, a fraction of its height.
    constexpr float kClearAboveRim = 0.06f;
    const mx::Rect tray = tray_->getBoundingBox();
    // For a tray 200 high standing on the bottom edge: 200 - 0.06 * 200 = 188.
    return tray.maxY() - kClearAboveRim * tray.size.height;
}

void TreatmentScreen::after(std::string_view key, float delay, std::function<void()> fn) {
    scheduleOnce(key, std::move(fn), delay);
}

void TreatmentScreen::every(std::string_view key, float interval, std::function<void()> fn) {
    schedule(key, std::move(fn), interval);
}

void TreatmentScreen::armEnableMainTouch(float interval) {
    every("enableMainTouch", interval, [this] { enableMainTouch(); });
}

// Also called when a tool arrives home. That ends a timer set by armEnableMainTouch() early, so
// touch comes on at whichever moment is first.
void TreatmentScreen::enableMainTouch() {
    setTouchEnabled(true);
    unschedule("enableMainTouch");
}

// Does not set the tool's home: the screen must store the same point in Tool::home, or the tool
// will later return somewhere else.
void TreatmentScreen::slideTo(mx::Sprite* sprite, mx::Vec2 to, float duration) {
    sprite->setVisible(true);
    sprite->runAction(mx::moveTo(duration, to));
}

// The time depends on where the tool is, not on how far away its home is. From (600, 750) it is
// 1350 / 2700 = 0.5 s.
float TreatmentScreen::returnDuration(mx::Vec2 from) {
    return std::fabs((from.x + from.y) / kReturnSpeed);
}

// Touch comes back only through the last action of the sequence, so stopping the sprite's actions
// on the way would leave touch off.
void TreatmentScreen::moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) {
    setTouchEnabled(false);
    sprite->runAction(mx::sequence({
        mx::moveTo(returnDuration(sprite->getPosition()), point),
        mx::delayTime(kHomeDelay),
        mx::callFunc([this] { enableMainTouch(); }),
    }));
}

bool TreatmentScreen::isTouchable(const mx::Node* tool, mx::Vec2 point) const {
    // A hidden tool is out of play: its box may reach into the tray, but it takes no touch.
    return tool && tool->isShown() && helper_->ifContainPoint(tool, point);
}

treatment::Tool& TreatmentScreen::addTool(treatment::Tool tool) {
    // The table is a deque because adding at its end leaves references to earlier records valid. A
    // vector could move them and break the references screens keep.
    return tools_.emplace_back(std::move(tool));
}

treatment::Tool* TreatmentScreen::heldRecord() {
    for (treatment::Tool& tool : tools_) {
        // The null test keeps a record without a sprite from matching when nothing is held.
        if (heldTool_ && tool.sprite == heldTool_) {
            return &tool;
        }
    }
    return nullptr;
}

treatment::Tool* TreatmentScreen::toolAt(mx::Vec2 point) {
    treatment::Tool* picked = nullptr;
    for (treatment::Tool& tool : tools_) {
        if (tool.isDone() || !isTouchable(tool.sprite, point)) {
            continue;
        }
        // Finds the first tool of the group that is not done. It is never null here, since the
        // touched tool itself qualifies. With A done and B and C waiting, a touch on C bounces B,
        // and a touch on B picks B.
        treatment::Tool* turn = nullptr;
        for (treatment::Tool& other : tools_) {
            if (other.group == tool.group && !other.isDone()) {
                turn = &other;
                break;
            }
        }
        if (turn == &tool) {
            // A tool whose turn has come but which is not ready is neither picked nor bounced.
            if (!tool.ready || tool.ready()) {
                picked = &tool;
            }
        } else if (turn->sprite->isShown()) {
            bounce(turn->sprite);
        }
    }
    return picked;
}

void TreatmentScreen::bounce(mx::Node* node) {
    helping::createBounceAnimation(node, true, node->getScale());
}

void TreatmentScreen::hold(treatment::Tool& tool) {
    heldTool_ = tool.sprite;
    // Always its tray place: a tool caught again on its way home (a second finger, a
    // lost touch end) must not take the spot where it was caught as its home.
    heldToolHome_ = tool.home;
    if (tool.heldPicture) {
        tool.sprite->setTexture(tool.heldPicture);
    }
    if (tool.picked) {
        tool.picked();
    }
}

// When mayFollow() refuses, the tool stays where it is, but dragged() and the hit tests still run
// from there. A record with targets above 0 must set both onTarget and hit, as calling an empty
// std::function throws.
void TreatmentScreen::dragHeldTool(mx::Vec2 point) {
    treatment::Tool* tool = heldRecord();
    if (!tool) {
        return;
    }
    if (!tool->mayFollow || tool->mayFollow()) {
        tool->sprite->setPosition(tool->follow ? tool->follow(point) : point);
    }
    if (tool->dragged) {
        tool->dragged();
    }
    for (int i = 0; i < tool->targets; ++i) {
        if (tool->onTarget(i)) {
            tool->hit(i);
            if (tool->oneHitPerMove) {
                break;
            }
        }
    }
}

// The record is looked up before heldTool_ is cleared, as the lookup depends on it. Clearing it
// before letGo() means that the callback sees no held tool, and a second call does nothing.
void TreatmentScreen::returnHeldTool() {
    treatment::Tool* tool = heldRecord();
    heldTool_ = nullptr;
    if (!tool) {
        return;
    }
    moveBackSprite(tool->sprite, tool->home);
    if (tool->trayPicture) {
        tool->sprite->setTexture(tool->trayPicture);
    }
    if (tool->letGo) {
        tool->letGo();
    }
}

void TreatmentScreen::pickUp(mx::Vec2 point) {
    // Must come before hold(), which overwrites heldTool_: the earlier tool would then never be
    // sent home.
    returnHeldTool();
    if (treatment::Tool* tool = toolAt(point)) {
        hold(*tool);
    }
}

void TreatmentScreen::drag(mx::Vec2 point) {
    dragHeldTool(point);
}

void TreatmentScreen::release() {
    returnHeldTool();
}

// Do not call this from a stage's step or done test: goToStage() and checkStage() hold references
// into the list while those run.
void TreatmentScreen::defineStages(std::vector<treatment::Stage> stages) {
    stages_ = std::move(stages);
}

// Step "foam" of stage "wash" gives "wash.foam". With no running stage the key is ".foam".
std::string TreatmentScreen::stageKey(const char* step) const {
    const char* stage = stage_ >= 0 && stage_ < int(stages_.size()) ? stages_[stage_].name : "";
    return std::string(stage) + "." + step;
}

// Timers of the stage being left are not stopped here, so its pending steps still fire. stage_ is
// set before the steps start because stageKey() builds their timer names from it. An index outside
// the list leaves no stage running.
void TreatmentScreen::goToStage(int index) {
    stage_ = index;
    if (index < 0 || index >= int(stages_.size())) {
        return;
    }
    for (const treatment::StageStep& step : stages_[index].entry) {
        if (step.repeat) {
            every(stageKey(step.name), step.delay, step.run);
        } else if (step.delay > 0) {
            after(stageKey(step.name), step.delay, step.run);
        } else {
            step.run();
        }
        // The remaining steps belong to the stage just left, and their timers would be named after
        // the new one.
        if (stage_ != index) {
            return;  // the step moved on itself
        }
    }
}

// Moves on by at most one stage a call: if the next stage's test already holds, it waits until
// asked again. A finished stage with next = -1 still returns true, and later calls return false.
bool TreatmentScreen::checkStage(bool touchEnded) {
    if (stage_ < 0 || stage_ >= int(stages_.size())) {
        return false;
    }
    const treatment::Stage& stage = stages_[stage_];
    const bool asked = stage.end == treatment::StageEnd::AnyTouch ||
                       (stage.end == treatment::StageEnd::TouchEnd && touchEnded);
    if (!asked || !stage.done || !stage.done()) {
        return false;
    }
    goToStage(stage.next);
    return true;
}

// The key is taken from the stage running now, so call it after the stage has changed, not before.
void TreatmentScreen::stageAfter(const char* step, float delay, std::function<void()> fn) {
    after(stageKey(step), delay, std::move(fn));
}

void TreatmentScreen::toolParticle() {
    mx::Audio& audio = mx::Director::get().audio();
    audio.playEffect(kToolDoneSound);
    audio.setEffectsVolume(kToolDoneVolume);
    auto effect = mx::ParticleSystem::create(kToolDoneEffect);
    effect->setScale(2.0f * getScale());
    // Without a slot the effect keeps the position it was created with.
    if (std::optional<int> slot = particleSlot_.take()) {
        effect->setPosition(particleSlotPosition(*slot));
    }
    // Stored before the move below, which empties `effect`. The weak pointer does not keep the
    // effect alive once the layer lets it go.
    doneParticle_ = effect;
    addChild(std::move(effect), kTopZ);
}

void TreatmentScreen::callAdd() {
    if (values_.adMessage) {
        host::send(values_.adMessage);
    }
}

void TreatmentScreen::leaveForNextScreen() {
    host::finishFlurry(values_.finishName);
    mx::Director::get().replaceScene(makeScene(values_.next));
}

// Must run before showForwardButton(), which uses both pointers unchecked. The menu sits at (0,
// 0), so the button's position is also its place in the layer.
void TreatmentScreen::createForwardButton() {
    auto button = mx::MenuItemImage::create(kForwardPicture, kForwardPressed,
                                            [this](mx::MenuItem*) { nextButton(); });
    Utils::makeMultiResolution(button.get());
    button->setPosition(Utils::getMultiResolutionPoint(kForwardAt.x, kForwardAt.y));
    button->setVisible(false);
    auto menu = mx::Menu::create();
    menu->setPosition(0, 0);
    menu->setVisible(false);
    forwardButton_ = menu->addChild(std::move(button));
    forwardMenu_ = addChild(std::move(menu), kForwardZ);
}

void TreatmentScreen::showForwardButton() {
    forwardMenu_->setVisible(true);
    forwardButton_->setVisible(true);
    every("completeAnim", kJellyPeriod, [this] { completeAnim(); });
}

void TreatmentScreen::completeAnim() {
    helper_->createJellyAnimationOnce(forwardButton_);
}

void TreatmentScreen::nextButton() {
    mx::Director::get().audio().playEffect(kClick);
    leaveForNextScreen();
}

void TreatmentScreen::keyBackClicked() {
    // The visit's progress on this screen is dropped: nothing is stored.
    host::finishFlurry(values_.finishName);
    mx::Director::get().replaceScene(makeScene(ScreenId::Title), kBackToTitleFade);
}

// pickUp() runs before the stage is asked, so the done test sees what the touch has changed.
// Stages that end on TouchEnd are not asked here or during moves.
void TreatmentScreen::onTouchesBegan(const mx::Touches& touches) {
    if (!touches.empty()) {
        pickUp(touches.front().location);
        checkStage();
    }
}

void TreatmentScreen::onTouchesMoved(const mx::Touches& touches) {
    if (!touches.empty()) {
        drag(touches.front().location);
        checkStage();
    }
}

void TreatmentScreen::onTouchesEnded(const mx::Touches& touches) {
    if (!touches.empty()) {
        release();
        // Asked after release(), so letGo() has already run when the done test looks.
        checkStage(true);
    }
}

}  // namespace molarix
