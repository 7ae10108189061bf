#include "game/treatment/FinalBrace.h"

#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/shell/Progression.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

struct Layout {
    int backgroundZ = 0;
    int characterZ = 3;
    int tableZ = 6;
    int mouthZ = 1;  // on the portrait
    int buttonZ = 26;
    mx::Vec2 nextPatient{0.85f, 0.85f};  // window fractions
};
constexpr Layout kLayout{};

constexpr float kJellyPeriod = 2.0f;
constexpr float kLeaveAfter = 1.0f;  // from the press of the button
constexpr const char* kClick = "click.mp3";

// The first stage's teeth are shown with the second stage's picture.
int mouthPictureFor(int stage) {
    return stage == 1 ? 2 : stage;
}

}  // namespace

FinalBrace::FinalBrace() : TreatmentScreen(treatment::valuesFor(treatment::Screen::Final)) {
}

std::shared_ptr<FinalBrace> FinalBrace::create() {
    return createInitialised<FinalBrace>();
}

mx::ScenePtr FinalBrace::scene() {
    return sceneWith(create());
}

void FinalBrace::creatGameScreen() {
    mx::Store& store = mx::Director::get().store();
    store.setBool(keys::kIsBottom, false);
    readPatient();

    const float w = winSize_.width;
    auto background = mx::Sprite::create("final-bg.png");
    Utils::makeFullSize(background.get());
    background->setPosition(w / 2, winSize_.height / 2);
    finalBackground_ = addChild(std::move(background), kLayout.backgroundZ);

    // Table and patient both stand on the bottom edge, the patient behind the table.
    finalTable_ = addScaledSprite(this, "final-screen-table.png", kLayout.tableZ, {});
    finalTable_->setPosition(w / 2, finalTable_->getBoundingBox().size.height / 2);
    character_ = addScaledSprite(this, numbered("character-%d.png", characterNumber_),
                                 kLayout.characterZ, {});
    character_->setPosition(w / 2, character_->getBoundingBox().size.height / 2);

    auto mouth = mx::Sprite::create(numbered("mouth-%d.png", mouthPictureFor(mouthImageNumber_)));
    const mx::Size portrait = character_->getContentSize();
    mouth->setPosition(values_.mouthAt.x * portrait.width, values_.mouthAt.y * portrait.height);
    mouth_ = character_->addChild(std::move(mouth), kLayout.mouthZ);
    setCharacterItem();

    startBlinkingAndTools();
    every("completeAnim", kJellyPeriod, [this] { completeAnim(); });

    // The visit is over: the progress is written now, whatever the player does next.
    progression::finishVisit(store, characterNumber_);

    auto button = mx::MenuItemImage::create("next-patient.png", "next-patient-hover.png",
                                            [this](mx::MenuItem*) { nextButton(); });
    Utils::makeMultiResolution(button.get());
    button->setPosition(kLayout.nextPatient.x * w, kLayout.nextPatient.y * winSize_.height);
    auto menu = mx::Menu::create();
    menu->setPosition(0, 0);
    nextPatientButton_ = menu->addChild(std::move(button));
    nextPatientMenu_ = addChild(std::move(menu), kLayout.buttonZ);
}

void FinalBrace::completeAnim() {
    if (nextPatientButton_) {
        helper_->createJellyAnimationOnce(nextPatientButton_);
    }
}

void FinalBrace::nextButton() {
    mx::Director::get().audio().playEffect(kClick);
    // A second press during the wait only re-arms the same timer: one change.
    after("replace", kLeaveAfter, [this] { replace(); });
}

void FinalBrace::replace() {
    leaveForNextScreen();
}

}  // namespace molarix
