/*
 * Builds a bare layer with a full-size background and answers the back key by replacing the scene
 * with the title screen.
 */
#include "game/treatment/PlaceholderScreen.h"

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "game/layout/Utils.h"
#include "game/shell/ScreenFactory.h"
#include "game/shell/ScreenRegistry.h"

namespace molarix {

bool PlaceholderScreen::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    // Key events have to be switched on for keyBackClicked to be called.
    setKeypadEnabled(true);
    mx::Size win = mx::Director::get().getWinSize();
    // The layer owns the sprite; background is just a pointer for placing it.
    auto* background = addChild(mx::Sprite::create("game-bg.png"), 0);
    Utils::makeFullSize(background);
    background->setPosition(0.5f * win.width, 0.5f * win.height);
    return true;
}

void PlaceholderScreen::keyBackClicked() {
    mx::Director::get().replaceScene(makeScene(ScreenId::Title), 1.0f);
}

mx::ScenePtr PlaceholderScreen::sceneNamed(const std::string& name) {
    return sceneWith(createInitialised<PlaceholderScreen>(name));
}

}  // namespace molarix
