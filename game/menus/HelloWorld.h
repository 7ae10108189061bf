// HelloWorld: the title screen. The logo drops in, the mascot blinks, the play and
// more-games buttons slide in from the right; play leads to the patient selection,
// the back key ends the application.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Layer.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"
#include "game/layout/helping.h"

namespace molarix {

class HelloWorld : public mx::Layer {
  public:
    static mx::ScenePtr scene();
    static std::shared_ptr<HelloWorld> create();
    std::string className() const override { return "HelloWorld"; }
    bool init() override;

    void creatGameScreen();
    void logoAnimation();
    void playMove();
    void moreMove();
    void eyeCloseAnim1();
    void eyeCloseAnim2();
    void playJellyScale();
    void playButton();
    void replace();
    void moreGames();
    void privacyPolicyClicked();
    void interstitialLoad();
    void keyBackClicked() override;

  private:
    void slideIn(mx::Node* button, float y);

    mx::Size winSize_;
    std::shared_ptr<helping> helper_;
    mx::Sprite* background_ = nullptr;
    mx::Sprite* logo_ = nullptr;
    mx::Sprite* characterOpen_ = nullptr;
    mx::Sprite* characterClosed_ = nullptr;
    mx::MenuItemImage* playItem_ = nullptr;
    mx::MenuItemImage* moreItem_ = nullptr;
    mx::Menu* buttonMenu_ = nullptr;
    mx::MenuItemImage* privacyItem_ = nullptr;
    mx::Menu* privacyMenu_ = nullptr;
};

}  // namespace molarix
