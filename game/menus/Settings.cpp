/*
 * Shows a settings button that opens and closes a small row holding a sound switch and a home
 * button. Those two are created on opening and remove themselves after closing, so they are looked
 * up by tag and not kept as members. The open state lives in open_, while the sound state lives in
 * the store, where other screens read and write it too. Home resets the stored progress flags,
 * sends the closing messages and then changes to the title screen.
 */
#include "game/menus/Settings.h"

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/shell/HostMessages.h"
#include "game/shell/ScreenFactory.h"
#include "game/shell/ScreenRegistry.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

// Tags and z-orders inside the overlay.
constexpr int kMenuTag = 99;
constexpr int kMenuZOrder = 100;
// The same number as the menu's tag, without a clash: the menu is looked up among the layer's
// children, this button among the menu's.
constexpr int kSettingsTag = 99;
constexpr int kSettingsZOrder = 100;
constexpr int kSoundTag = 1;
// The sound button lies above home and below the settings button at 100, so both come out from
// under the settings button and slip back beneath it.
constexpr int kSoundZOrder = 2;
constexpr int kHomeTag = 2;
constexpr int kHomeZOrder = 1;

constexpr float kSlideSeconds = 0.2f;
constexpr float kHomeFadeSeconds = 0.5f;
constexpr const char* kClick = "click.mp3";
constexpr const char* kSoundOn = "volume.png";
constexpr const char* kSoundOff = "mute.png";

// Every screen's analytics end, sent together by the home button.
constexpr const char* kAllScreenNames[] = {
    "Orvanta Main Screen",   "Orvanta Selection Screen", "Orvanta Diagnosis Screen",
    "Orvanta Bleech Screen", "Orvanta Drill Screen",     "Orvanta Wire Screen",
    "Orvanta Final Screen",  "Orvanta Clean Screen",
};
constexpr const char* kHideBanners[] = {"hideAdmob", "hideInMobi", "hideIAd"};

mx::Store& store() {
    return mx::Director::get().store();
}

}  // namespace

std::shared_ptr<Settings> Settings::create() {
    return createInitialised<Settings>();
}

bool Settings::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    mx::Director& director = mx::Director::get();
    winSize_ = director.getWinSize();

    auto menu = mx::Menu::create();
    menu->setPosition(0, 0);
    mx::Menu* buttons = addChild(menu, kMenuZOrder, kMenuTag);

    // A muted game stays silent from screen to screen.
    if (!store().getBool(keys::kSound)) {
        // Music is paused here but not resumed when sound is on; resuming is left to soundClicked.
        director.audio().pauseBackgroundMusic();
    }

    auto settings = mx::MenuItemImage::create("setting.png", "setting-hover.png",
                                              [this](mx::MenuItem*) { settingsClicked(); });
    settings->setPosition(0.1f * winSize_.width, 0.85f * winSize_.height);
    buttons->addChild(settings, kSettingsZOrder, kSettingsTag);
    Utils::makeMultiResolution(settings.get());
    return true;
}

void Settings::settingsClicked() {
    mx::Director::get().audio().playEffect(kClick);
    mx::Node* menu = getChildByTag(kMenuTag);
    if (!menu) {
        return;
    }
    // On the opening press the sound and home lookups are expected to find nothing, so the
    // settings button alone is required.
    mx::Node* settings = menu->getChildByTag(kSettingsTag);
    mx::Node* sound = menu->getChildByTag(kSoundTag);
    mx::Node* home = menu->getChildByTag(kHomeTag);
    if (!settings) {
        return;
    }
    // The settings button does not move, so its position is both the start of the slide out and
    // the end of the slide back.
    const mx::Vec2 origin = settings->getPosition();

    if (!open_) {
        // Set before the buttons arrive, so isOpen reports the state being moved to, not the end
        // of the animation.
        open_ = true;
        auto soundButton = mx::MenuItemImage::create(
            store().getBool(keys::kSound) ? kSoundOn : kSoundOff, "volume-hover.png",
            [this](mx::MenuItem* item) { soundClicked(item); });
        soundButton->setPosition(origin);
        mx::Node* newSound = menu->addChild(soundButton, kSoundZOrder, kSoundTag);
        Utils::makeMultiResolution(newSound);

        auto homeButton = mx::MenuItemImage::create("home.png", "home-hover.png",
                                                    [this](mx::MenuItem*) { homeClicked(); });
        homeButton->setPosition(origin);
        mx::Node* newHome = menu->addChild(homeButton, kHomeZOrder, kHomeTag);
        Utils::makeMultiResolution(newHome);

        // Both offsets are measured with the sound button's height.
        const float step = newSound->getContentSize().height;
        // With a height of 100, scales of 0.5 and the settings button at x = 70, sound stops at
        // 120 and home at 170.
        newSound->runAction(
            mx::moveTo(kSlideSeconds, {origin.x + step * newSound->getScale(), origin.y}));
        newHome->runAction(
            mx::moveTo(kSlideSeconds, {origin.x + 2 * step * newHome->getScale(), origin.y}));
        return;
    }

    open_ = false;
    for (mx::Node* button : {home, sound}) {
        if (!button) {
            continue;
        }
        // Each button needs its own sequence, and removal has to come after the move or the slide
        // back would not be seen.
        button->runAction(mx::sequence({mx::moveTo(kSlideSeconds, origin), mx::removeSelf()}));
    }
}

void Settings::soundClicked(mx::MenuItem* button) {
    mx::Director& director = mx::Director::get();
    auto* item = dynamic_cast<mx::MenuItemImage*>(button);
    if (store().getBool(keys::kSound)) {
        // Paused and not stopped, so the other branch can resume the same music.
        director.audio().pauseBackgroundMusic();
        store().setBool(keys::kSound, false);
        // The cast gives null for another kind of item; the setting still changes and just the
        // picture stays as it was.
        if (item) {
            item->setNormalImage(kSoundOff);
        }
    } else {
        director.audio().playEffect(kClick);
        director.audio().resumeBackgroundMusic();
        store().setBool(keys::kSound, true);
        if (item) {
            item->setNormalImage(kSoundOn);
        }
    }
}

void Settings::homeClicked() {
    mx::Director& director = mx::Director::get();
    director.audio().playEffect(kClick);
    // The sound setting is not among the flags cleared here.
    for (const char* key : {keys::kFirstTimeAnim, keys::kPlayedMore, keys::kDirectMake}) {
        store().setBool(key, false);
    }
    // The overlay is not told which screen it lies on, so it ends every name in the list, whether
    // or not that screen was opened.
    for (const char* name : kAllScreenNames) {
        host::finishFlurry(name);
    }
    for (const char* message : kHideBanners) {
        host::send(message);
    }
    // Comes last, so the flags are reset and the closing messages sent before the title scene is
    // made.
    director.replaceScene(makeScene(ScreenId::Title), kHomeFadeSeconds, mx::colors::kWhite);
}

}  // namespace molarix
