// ShowCrossPromo: the promotion popup. A framed panel with the promoted app's
// picture, name, text and two buttons slides up from below the screen; OK asks the
// host to open the app and reports the click to the promotion server, not now
// slides the panel away through the top. It shows nothing without a picked app and
// its saved picture.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Label.h"
#include "engine/core/Layer.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"
#include "engine/services/HttpClient.h"

namespace molarix {

class ShowCrossPromo : public mx::Layer {
  public:
    static std::shared_ptr<ShowCrossPromo> create();
    std::string className() const override { return "ShowCrossPromo"; }
    bool init() override;

    void createScreen();
    void animateScreenFromTop();
    void animateScreentoDown();
    void okButtonClick();
    void notNowButtonClick();
    void hitToServer(const std::string& url);
    void onHttpRequestCompleted(mx::Node* node, const mx::HttpResponse& response);
    void removeSceneFromParent();

    // The panel, or null when the popup shows nothing.
    mx::Sprite* frame() const { return frameSprite_; }

  private:
    // Leaves the popup empty and invisible (and out of its parent, if it has one).
    void showNothing(const char* reason);

    std::string appName_;
    std::string appUrl_;
    std::string imageUrl_;
    std::string promoText_;
    std::string imagePath_;
    mx::Size winSize_;
    mx::Sprite* dimSprite_ = nullptr;
    mx::Sprite* frameSprite_ = nullptr;
    mx::Sprite* pictureSprite_ = nullptr;
    mx::Menu* menu_ = nullptr;
    mx::Label* titleLabel_ = nullptr;
    mx::Label* textLabel_ = nullptr;
    mx::MenuItemImage* okItem_ = nullptr;
    mx::MenuItemImage* notNowItem_ = nullptr;
};

}  // namespace molarix
