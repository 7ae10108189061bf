/*
 * Builds the title screen with its logo and two main buttons outside the window, then lets named
 * timers bring them in and keep the mascot blinking. The window size is read once in init and must
 * be there before the nodes are placed, because placement and the later moves both multiply
 * fractions by it. The node pointers refer to children added to this layer or its menus. The
 * screen is left through replace or the back key, and both close the analytics entry that init
 * opened.
 */
#include "game/menus/HelloWorld.h"

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/promo/DetailForCrossPromotion.h"
#include "game/shell/HostMessages.h"
#include "game/shell/ScreenFactory.h"
#include "game/shell/ScreenRegistry.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

constexpr const char* kScreenName = "Molarix - Splash";
constexpr const char* kClick = "click.mp3";

// One move of an entry animation: its length and where it goes along one axis, as a
// fraction of the window.
struct EntryStep {
    float seconds;
    // A target position, not a distance: each move starts where the one before it ended.
    float fraction;
};
// The logo's drop, in heights of the window, all at x = 0.5 W.
constexpr EntryStep kLogoDrop[] = {
    {0.3f, 0.75f}, {0.1f, 0.83f}, {0.1f, 0.78f}, {0.1f, 0.81f}, {0.1f, 0.8f}};

// A button's slide in from the right edge, in widths of the window.
constexpr EntryStep kSlideIn[] = {{0.15f, 0.83f}, {0.07f, 0.78f}, {0.07f, 0.83f}};

// The two heights serve both the starting place and the slide, which keeps the buttons' motion
// purely horizontal.
constexpr float kPlayY = 0.45f;
constexpr float kMoreY = 0.27f;
constexpr float kEyesShutSeconds = 0.4f;
constexpr float kEyesOpenSeconds = 2.4f;

}  // namespace

mx::ScenePtr HelloWorld::scene() {
    return sceneWith(create());
}

std::shared_ptr<HelloWorld> HelloWorld::create() {
    return createInitialised<HelloWorld>();
}

bool HelloWorld::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    // Opened under the same name that replace and keyBackClicked close; the three calls must keep
    // using one name.
    host::startFlurry(kScreenName);
    // Not kept: the client lives as long as its handler and its requests.
    DetailForCrossPromotion::create()->callForInformation(this);
    setKeypadEnabled(true);
    mx::Director& director = mx::Director::get();
    // Building this screen turns the sound setting back on, so a mute chosen earlier does not
    // outlast a return here.
    director.store().setBool(keys::kSound, true);
    winSize_ = director.getWinSize();
    scheduleOnce(
        "interstitialLoad", [this](float) { interstitialLoad(); }, 2.0f);
    // The jelly timer set up in creatGameScreen uses this helper without a null check, so it has
    // to exist before the timer fires.
    helper_ = std::make_shared<helping>();
    creatGameScreen();
    return true;
}

void HelloWorld::creatGameScreen() {
    const float w = winSize_.width;
    const float h = winSize_.height;

    background_ = addChild(mx::Sprite::create("splash-bg.png"), 0);
    Utils::makeFullSize(background_);
    background_->setPosition(0.5f * w, 0.5f * h);

    logo_ = addChild(mx::Sprite::create("logo.png"), 2);
    Utils::makeMultiResolution(logo_);
    // A fifth of the window height above the top edge, where it waits until logoAnimation runs.
    logo_->setPosition(0.5f * w, 1.2f * h);

    // Both mascot pictures get the same place and scale, so showing or hiding the second one reads
    // as a blink.
    auto placeCharacter = [&](const char* file) {
        auto sprite = mx::Sprite::create(file);
        sprite->setPosition(0.35f * w, 0.35f * h);
        Utils::makeMultiResolution(sprite.get());
        return addChild(sprite);
    };
    characterOpen_ = placeCharacter("main_char_1.png");
    characterClosed_ = placeCharacter("main_char_2.png");
    // The open-eyed picture is never hidden; a blink just shows this one along with it.
    characterClosed_->setVisible(false);

    auto play = mx::MenuItemImage::create("play.png", "play-hover.png",
                                          [this](mx::MenuItem*) { playButton(); });
    auto more = mx::MenuItemImage::create("more-apps.png", "more-apps-hover.png",
                                          [this](mx::MenuItem*) { moreGames(); });
    Utils::makeMultiResolution(play.get());
    Utils::makeMultiResolution(more.get());
    auto menu = mx::Menu::create();
    playItem_ = menu->addChild(play);
    moreItem_ = menu->addChild(more);
    menu->setPosition(0, 0);
    buttonMenu_ = addChild(menu, 26);
    // Both buttons wait beyond the right edge: in a window 728 wide they start at x = 873.6.
    playItem_->setPosition(1.2f * w, kPlayY * h);
    moreItem_->setPosition(1.2f * w, kMoreY * h);

    auto privacy =
        mx::MenuItemImage::create("privacy_policy_button.png", "privacy_policy_button.png",
                                  [this](mx::MenuItem*) { privacyPolicyClicked(); });
    privacy->setPosition(0.2f * w, 0.05f * h);
    Utils::makeMultiResolution(privacy.get());
    auto privacyMenu = mx::Menu::create();
    privacyItem_ = privacyMenu->addChild(privacy);
    privacyMenu->setPosition(0, 0);
    privacyMenu_ = addChild(privacyMenu, 100);

    scheduleOnce(
        "logoAnimation", [this](float) { logoAnimation(); }, 0.5f);
    scheduleOnce(
        "eyeCloseAnim1", [this](float) { eyeCloseAnim1(); }, 1.0f);
    // A slide takes 0.15 + 0.07 + 0.07 = 0.29 s, so play settles at about 1.19 s and more-games,
    // started at 1.06 s, at about 1.35 s. Both are at rest before the first wobble is due.
    scheduleOnce(
        "playMove", [this](float) { playMove(); }, 0.9f);
    scheduleOnce(
        "moreMove", [this](float) { moreMove(); }, 1.06f);
    schedule(
        "playJellyScale", [this](float) { playJellyScale(); }, 2.0f);
}

void HelloWorld::logoAnimation() {
    std::vector<mx::FiniteActionPtr> moves;
    // In a window 1024 high the logo falls from about 1229 to 768, then swings through 850, 799
    // and 829 to rest at 819, in 0.7 s altogether.
    for (const EntryStep& step : kLogoDrop) {
        moves.push_back(
            mx::moveTo(step.seconds, {0.5f * winSize_.width, step.fraction * winSize_.height}));
    }
    logo_->runAction(mx::sequence(std::move(moves)));
}

void HelloWorld::slideIn(mx::Node* button, float y) {
    std::vector<mx::FiniteActionPtr> moves;
    // At a width of 728 the button runs to about 604, on to 568 and back to 604, its resting
    // place.
    for (const EntryStep& step : kSlideIn) {
        moves.push_back(
            mx::moveTo(step.seconds, {step.fraction * winSize_.width, y * winSize_.height}));
    }
    button->runAction(mx::sequence(std::move(moves)));
}

void HelloWorld::playMove() {
    slideIn(playItem_, kPlayY);
}

void HelloWorld::moreMove() {
    slideIn(moreItem_, kMoreY);
}

void HelloWorld::eyeCloseAnim1() {
    characterClosed_->setVisible(true);
    // The two steps schedule each other as one-shot timers, because the shut and open times
    // differ. Dropping either call would stop the blinking.
    scheduleOnce(
        "eyeCloseAnim2", [this](float) { eyeCloseAnim2(); }, kEyesShutSeconds);
}

void HelloWorld::eyeCloseAnim2() {
    characterClosed_->setVisible(false);
    scheduleOnce(
        "eyeCloseAnim1", [this](float) { eyeCloseAnim1(); }, kEyesOpenSeconds);
}

void HelloWorld::playJellyScale() {
    // A wobble lasts 0.6 s of the 2 s interval, so the last one is normally over. The button's
    // scale is then unchanged and the helper can reuse its sequence.
    helper_->createJellyAnimationOnce(playItem_);
}

void HelloWorld::playButton() {
    mx::Director::get().audio().playEffect(kClick);
    scheduleOnce(
        "replace", [this](float) { replace(); }, 0.3f);
}

void HelloWorld::replace() {
    host::finishFlurry(kScreenName);
    mx::Director::get().replaceScene(makeScene(ScreenId::Selection), 0.8f);
}

void HelloWorld::moreGames() {
    mx::Director::get().audio().playEffect(kClick);
    host::send("calMoreGame");
}

void HelloWorld::privacyPolicyClicked() {
    host::send("calPrivatePolicy");
}

void HelloWorld::interstitialLoad() {
    host::send("callChartBoast");
}

void HelloWorld::keyBackClicked() {
    // This way out does not pass through replace, so it has to close the analytics entry itself.
    host::finishFlurry(kScreenName);
    mx::Director::get().end();
}

}  // namespace molarix
