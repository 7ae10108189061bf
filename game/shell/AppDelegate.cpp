/*
 * Starts the game and takes it through the background and back. Launch fills in the stored
 * defaults when they are not marked as written, then shows the title screen. Going to the
 * background schedules callToScene on the running scene, so a player who returns may meet a
 * promotion popup.
 */
#include "game/shell/AppDelegate.h"

#include <limits>

#include "engine/core/Director.h"
#include "game/layout/helping.h"
#include "game/promo/ShowCrossPromo.h"
#include "game/shell/HostMessages.h"
#include "game/shell/ScreenRegistry.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

constexpr double kAnimationInterval = 1.0 / 60.0;
constexpr float kPopupDelay = 6.0f;
constexpr int kPopupZOrder = std::numeric_limits<int>::max();

// Each of these starts at 1, not 0.
constexpr const char* kFirstRunInts[] = {
    keys::kCharacterSelect, keys::kMouthNumber,  keys::kMouthNumber2,
    keys::kMouthNumber3,    keys::kMouthNumber4, keys::kRand,
};

struct BoolDefault {
    const char* key;
    bool value;
};
// "isFirst" comes last: it marks the defaults as written.
constexpr BoolDefault kFirstRunBools[] = {
    {keys::kShowedOnce, false},   {keys::kChar1Diag, true},     {keys::kChar2Diag, true},
    {keys::kChar3Diag, true},     {keys::kChar4Diag, true},     {keys::kPlayingFirst, true},
    {keys::kPlayingFirst2, true}, {keys::kPlayingFirst3, true}, {keys::kPlayingFirst4, true},
    {keys::kSound, true},         {keys::kIsFirst, true},
};

void writeFirstRunDefaults(mx::Store& store) {
    for (const char* key : kFirstRunInts) {
        store.setInt(key, 1);
    }
    for (const BoolDefault& entry : kFirstRunBools) {
        store.setBool(entry.key, entry.value);
    }
    for (const char* key : keys::kPromoStrings) {
        store.setString(key, "");
    }
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunching() {
    mx::Director& director = mx::Director::get();
    director.setDisplayStats(false);
    director.setAnimationInterval(kAnimationInterval);

    mx::Store& store = director.store();
    // The flag is true once the defaults have been written, despite its name, so this branch is
    // the one for a store without them.
    if (!store.getBool(keys::kIsFirst)) {
        writeFirstRunDefaults(store);
        // No look at the sound setting is needed here, as the defaults have just switched it on.
        helping::playBackGroundSounds();
        store.flush();
    } else if (store.getBool(keys::kSound)) {
        helping::playBackGroundSounds();
    }
    // Set again at every launch and before the title screen is made, because that screen's client
    // uses it to ask for the feed at most once per run.
    store.setBool(keys::kShouldDownloadXml, true);

    director.runWithScene(makeScene(ScreenId::Title));
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    mx::Director& director = mx::Director::get();
    // The popup is not built here. callToScene looks up the running scene when the delay ends, so
    // the popup lands on whichever scene is shown then.
    if (mx::Scene* scene = director.getRunningScene()) {
        scene->scheduleOnce(
            "callToScene", [](float) { callToScene(); }, kPopupDelay);
    }
    director.stopAnimation();
    director.audio().pauseBackgroundMusic();
    director.audio().pauseAllEffects();
    host::send("stopSessionIfapplicationInBackGround", {});
    // The system may end a process in the background without a word: whatever a
    // flush was asked for is on the disk before the game is left there.
    director.store().waitForFlush();
}

void AppDelegate::applicationWillEnterForeground() {
    mx::Director& director = mx::Director::get();
    director.startAnimation();
    // With the sound off, the music and effects paused on the way out stay paused.
    if (director.store().getBool(keys::kSound)) {
        director.audio().resumeBackgroundMusic();
        director.audio().resumeAllEffects();
    }
}

void AppDelegate::callToScene() {
    mx::Scene* scene = mx::Director::get().getRunningScene();
    if (!scene) {
        return;
    }
    // A popup with nothing to show is still a valid object, but hidden, so adding it changes
    // nothing on the screen.
    if (auto popup = ShowCrossPromo::create()) {
        scene->addChild(popup, kPopupZOrder);
    }
}

}  // namespace molarix
