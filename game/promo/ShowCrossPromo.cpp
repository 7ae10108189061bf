/*
 * Shows the promotion popup from the app details and picture saved in the store. init calls
 * createScreen, which either builds the panel and starts its slide in, or ends in showNothing and
 * leaves an empty, hidden layer. Once the panel is up, the next app is picked for a later popup.
 * OK removes the popup at once while its click report may still be pending; not now removes it
 * when the slide out has finished.
 */
#include "game/promo/ShowCrossPromo.h"

#include <limits>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/promo/DetailForCrossPromotion.h"
#include "game/promo/PromoPicture.h"
#include "game/promo/PromoServer.h"
#include "game/shell/HostMessages.h"
#include "game/shell/ScreenFactory.h"

namespace molarix {
namespace {

// Counted in bytes; a shorter name, including an empty one, is taken as no app picked.
constexpr size_t kMinNameLength = 4;
constexpr int kMenuZOrder = std::numeric_limits<int>::max();
constexpr float kPictureScale = 0.3f;
constexpr float kMostPanelWidth = 0.96f;  // of the window

// A label's place on the panel, in fractions of the panel's unscaled size.
struct LabelPlace {
    // An empty font name is passed on to the label as it is.
    const char* font;
    float fontSize;  // on the 728-wide reference
    float boxWidth, boxHeight;
    float x, y;
    mx::Color3B color;
};
constexpr LabelPlace kTitle = {"bold", 25, 0.6f, 0.3f, 0.22f, 0.91f, {1, 0, 0}};
constexpr LabelPlace kText = {"", 20, 0.7f, 0.2f, 0.2f, 0.63f, {0, 0, 0}};

// The panel's slides: moves along y, in heights of the window (the leaving one ends
// above the top edge by 0.6 of the panel's height).
constexpr float kSlideInSeconds[] = {0.6f, 0.07f};
// In a window 1000 high the panel rises to 520 in 0.6 seconds, then settles back to 500 in 0.07.
// Both arrays are walked with one index, so they need the same length.
constexpr float kSlideInY[] = {0.52f, 0.5f};
constexpr float kSlideOutDipSeconds = 0.07f;
// The way out starts with a small dip below the resting place of 0.5 before the panel goes up.
constexpr float kSlideOutDipY = 0.48f;
constexpr float kSlideOutSeconds = 0.6f;

}  // namespace

std::shared_ptr<ShowCrossPromo> ShowCrossPromo::create() {
    return createInitialised<ShowCrossPromo>();
}

bool ShowCrossPromo::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    mx::Director& director = mx::Director::get();
    director.log().print("knbn%d", int(director.frameCount()));
    director.log().print("SHow Cros promotion");
    // Set before createScreen, whose layout and slide distances are all derived from it.
    winSize_ = director.getWinSize();
    createScreen();
    return true;
}

void ShowCrossPromo::createScreen() {
    mx::Director& director = mx::Director::get();
    mx::Store& store = director.store();
    director.log().print("SHow Cros promotion 2");
    appName_ = store.getString("APPP_TO_SHOW_NAME");
    if (appName_.size() < kMinNameLength) {
        showNothing("no app picked");
        return;
    }
    appUrl_ = store.getString("APPP_TO_SHOW_URL");
    promoText_ = store.getString("APPP_TO_SHOW_PROMO");
    imageUrl_ = store.getString("APPP_TO_SHOW_IMAGE_URL");
    imagePath_ = store.getString("APPP_TO_SHOW_IMAGE_BUFFER");
    std::string error;
    // The picture is loaded before anything is built, so a missing or unusable file leaves no
    // half-made panel behind.
    mx::TexturePtr picture = promo::loadPicture(imagePath_, error);
    if (!picture) {
        showNothing(error.c_str());
        return;
    }
    const float w = winSize_.width;
    const float h = winSize_.height;

    dimSprite_ = addChild(mx::Sprite::create("cp_transparent_bg.png"));
    Utils::makeFullSize(dimSprite_);
    dimSprite_->setPosition(0.5f * w, 0.5f * h);

    auto frame = mx::Sprite::create("cp_popup_bg.png");
    Utils::makeMultiResolution(frame.get());
    // The game's usual scale, but never past the sides of a tall phone's window.
    const float widest = kMostPanelWidth * w;
    // The bounding box includes the scale. With a window 1000 wide the limit is 960; a panel 1200
    // wide at scale 1.5 gets 1.5 * 960 / 1200 = 1.2.
    if (frame->getBoundingBox().size.width > widest) {
        frame->setScale(frame->getScaleX() * widest / frame->getBoundingBox().size.width);
    }
    // The panel starts 0.6 of its own height below the bottom edge, to be brought in by
    // animateScreenFromTop. The height is taken after the scale is final.
    frame->setPosition(0.5f * w, -0.6f * frame->getBoundingBox().size.height);
    frameSprite_ = addChild(frame);
    // `panel` is the unscaled size, used to place the children in the panel's own coordinates;
    // `box` is the size on the screen, used for the text boxes.
    const mx::Size panel = frameSprite_->getContentSize();
    const mx::Rect box = frameSprite_->getBoundingBox();

    pictureSprite_ = frameSprite_->addChild(mx::Sprite::createWithTexture(picture));
    pictureSprite_->setPosition(0.1f * panel.width, 0.82f * panel.height);
    pictureSprite_->setScale(pictureSprite_->getScaleX() * kPictureScale,
                             pictureSprite_->getScaleY() * kPictureScale);

    auto makeLabel = [&](const std::string& text, const LabelPlace& place) {
        // Dividing by the scale undoes the scale in `box`: a panel 600 wide at scale 0.5 has a box
        // of 300, and 0.6 * 300 / 0.5 = 360, which is 0.6 of 600.
        mx::Size textBox{box.size.width * place.boxWidth / frameSprite_->getScaleX(),
                         box.size.height * place.boxHeight / frameSprite_->getScaleY()};
        // The panel's scale applies to its labels too: the text keeps its size on the
        // screen (a width-relative size) whatever the panel's scale, so it fits its box.
        const float fontSize = Utils::getWidth(place.fontSize) / frameSprite_->getScaleX();
        auto label = mx::Label::create(text, place.font, fontSize, textBox, mx::TextAlign::Left);
        // The anchor is the top left corner, so a place's x and y say where the text begins and
        // longer text grows downwards.
        label->setAnchorPoint({0, 1});
        label->setColor(place.color);
        label->setPosition(place.x * panel.width, place.y * panel.height);
        return frameSprite_->addChild(label);
    };
    titleLabel_ = makeLabel(appName_, kTitle);
    textLabel_ = makeLabel(promoText_, kText);

    auto ok = mx::MenuItemImage::create("cp_ok_button.png", "cp_ok_button_hover.png",
                                        [this](mx::MenuItem*) { okButtonClick(); });
    auto notNow = mx::MenuItemImage::create("cp_notnow_button.png", "cp_notnow_button_hover.png",
                                            [this](mx::MenuItem*) { notNowButtonClick(); });
    auto menu = mx::Menu::create();
    okItem_ = menu->addChild(ok);
    notNowItem_ = menu->addChild(notNow);
    menu->setPosition(0, 0);
    menu_ = frameSprite_->addChild(menu, kMenuZOrder);
    okItem_->setPosition(0.75f * panel.width, 0.2f * panel.height);
    notNowItem_->setPosition(0.25f * panel.width, okItem_->getPositionY());

    animateScreenFromTop();
    // Comes last: this popup has already copied its strings and loaded its texture, so a new pick
    // in the store does not change what it shows. A popup that ended in showNothing does not get
    // here.
    DetailForCrossPromotion::create()->setNextItemtoShow();
}

void ShowCrossPromo::showNothing(const char* reason) {
    mx::Director::get().log().print("[promo] no popup: %s", reason);
    removeAllChildren();
    setVisible(false);
    // During init the layer usually has no parent yet, so hiding it is what keeps it unseen when
    // the caller adds it afterwards.
    if (getParent()) {
        removeFromParent();
    }
}

void ShowCrossPromo::animateScreenFromTop() {
    const float x = frameSprite_->getPositionX();
    std::vector<mx::FiniteActionPtr> moves;
    for (size_t i = 0; i < std::size(kSlideInY); ++i) {
        moves.push_back(mx::moveTo(kSlideInSeconds[i], {x, kSlideInY[i] * winSize_.height}));
    }
    frameSprite_->runAction(mx::sequence(std::move(moves)));
}

void ShowCrossPromo::animateScreentoDown() {
    const float x = frameSprite_->getPositionX();
    // In a window 1000 high, a panel 500 high ends at 1300. The extra 0.6 of its height takes it
    // clear of the top edge.
    const float gone = winSize_.height + 0.6f * frameSprite_->getBoundingBox().size.height;
    // A slide that is still running would fight the way out.
    frameSprite_->stopAllActions();
    frameSprite_->runAction(mx::sequence({
        mx::moveTo(kSlideOutDipSeconds, {x, kSlideOutDipY * winSize_.height}),
        mx::moveTo(kSlideOutSeconds, {x, gone}),
        mx::callFunc([this] { removeSceneFromParent(); }),
    }));
}

void ShowCrossPromo::okButtonClick() {
    // The host is asked to open the app whether or not a report can be sent; without a base
    // address the report is empty and hitToServer only logs that.
    const std::string report = promo::clickReportUrl(promo::serverBase(), appName_);
    host::send("openCrossPromoteApp", {{"appURL", appUrl_}});
    hitToServer(report);
    // Removal stays last, since it may release the popup whose members the lines above read.
    removeSceneFromParent();
}

void ShowCrossPromo::notNowButtonClick() {
    animateScreentoDown();
}

void ShowCrossPromo::hitToServer(const std::string& url) {
    if (url.empty()) {
        mx::Director::get().log().print("[promo] no promotion server is set: no click report");
        return;
    }
    // The callback uses a plain `this`, and OK takes the popup off the scene right after this
    // call. The shared pointer is handed over with the request for that reason.
    auto self = std::static_pointer_cast<ShowCrossPromo>(shared_from_this());
    mx::Director::get().http().get(url, "", self, [this](const mx::HttpResponse& response) {
        onHttpRequestCompleted(nullptr, response);
    });
}

void ShowCrossPromo::onHttpRequestCompleted(mx::Node* /*node*/, const mx::HttpResponse& response) {
    if (!response.tag.empty()) {
        mx::Director::get().log().print("%s completed", response.tag.c_str());
    }
    promo::logResponse(response);
}

void ShowCrossPromo::removeSceneFromParent() {
    // The check makes a repeated call harmless, for example when the popup has already been taken
    // off its parent.
    if (getParent()) {
        removeFromParent(true);
    }
}

}  // namespace molarix
