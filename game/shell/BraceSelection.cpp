/*
 * Lets the player choose one of two patients and opens the screen where that patient's visit
 * starts. The button's tag is the patient number; CharacterClick stores it,
 * progression::startVisit decides the start from the store, and progression::screenFor turns that
 * into a screen. The back key returns to the title instead. Both ways out end the session that
 * init began with host::startFlurry.
 */
#include "game/shell/BraceSelection.h"

#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/menus/Settings.h"
#include "game/shell/HostMessages.h"
#include "game/shell/Progression.h"
#include "game/shell/ScreenFactory.h"
#include "game/shell/ScreenRegistry.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

// Start and finish calls must use the same name, so all of them share this constant.
constexpr const char* kScreenName = "Molarix - BraceSelection";
// One above the buttons, so the settings overlay is drawn over them.
constexpr int kSettingsZOrder = 27;
constexpr int kButtonsZOrder = 26;
constexpr float kFadeToVisit = 0.8f;
constexpr float kFadeToTitle = 1.0f;

struct PatientButton {
    const char* picture;
    int tag;
};
constexpr PatientButton kPatientButtons[] = {{"Dadezu.png", 1}, {"Ziza.png", 2}};

// Patient 1's choices are logged with the rule's own line; patient 2's are not.
const char* logFormatFor(progression::VisitStart start) {
    // The number in the text belongs to the kind of start, not to the patient: patient 1 starting
    // with Cleaning is logged as "NUMBER2 : 1". Brushing has no line, and the caller skips the
    // null.
    switch (start) {
        case progression::VisitStart::Diagnosis:
            return "NUMBER1 : %d";
        case progression::VisitStart::Final:
            return "NUMBER3 : %d";
        case progression::VisitStart::Cleaning:
            return "NUMBER2 : %d";
        case progression::VisitStart::Brushing:
            break;
    }
    return nullptr;
}

}  // namespace

mx::ScenePtr BraceSelection::scene() {
    return sceneWith(create());
}

std::shared_ptr<BraceSelection> BraceSelection::create() {
    return createInitialised<BraceSelection>();
}

bool BraceSelection::init() {
    if (!mx::Layer::init()) {
        return false;
    }
    host::startFlurry(kScreenName);
    setKeypadEnabled(true);
    mx::Director& director = mx::Director::get();
    winSize_ = director.getWinSize();
    // Without an overlay the screen is still built and settingsOverlay_ is left as it was.
    if (auto overlay = Settings::create()) {
        settingsOverlay_ = addChild(std::move(overlay), kSettingsZOrder);
    }
    director.store().setBool(keys::kIsBottom, false);
    director.store().flush();
    // The advert request waits two seconds after the screen is set up.
    scheduleOnce(
        "callAdd", [this](float) { callAdd(); }, 2.0f);
    creatGameScreen();
    return true;
}

void BraceSelection::creatGameScreen() {
    const float w = winSize_.width;
    const float h = winSize_.height;

    background_ = addChild(mx::Sprite::create("game-bg.png"), 0);
    Utils::makeFullSize(background_);
    background_->setPosition(0.5f * w, 0.5f * h);

    auto logo = mx::Sprite::create("logo.png");
    logo->setPosition(0.5f * w, 0.65f * h);
    Utils::makeMultiResolution(logo.get());
    logo_ = addChild(logo, 0);

    auto menu = mx::Menu::create();
    menu->setPosition(0, 0);
    mx::MenuItemImage* buttons[2] = {};
    // The order of kPatientButtons matters: its first entry becomes patientOne_ and its second
    // patientTwo_.
    for (int i = 0; i < 2; ++i) {
        const PatientButton& b = kPatientButtons[i];
        auto item = mx::MenuItemImage::create(
            b.picture, b.picture, [this](mx::MenuItem* sender) { CharacterClick(sender); });
        item->setTag(b.tag);
        Utils::makeMultiResolution(item.get());
        buttons[i] = menu->addChild(item);
    }
    patientOne_ = buttons[0];
    patientTwo_ = buttons[1];
    patientMenu_ = addChild(menu, kButtonsZOrder);

    const float x1 = 0.27f * w;
    // Read after makeMultiResolution, because the bounding boxes depend on the scale it sets.
    const float w1 = patientOne_->getBoundingBox().size.width;
    const float w2 = patientTwo_->getBoundingBox().size.width;
    patientOne_->setPosition(x1, 0.3f * h);
    // With w = 1000 and both buttons 200 wide, the first is at 270 and the second at 270 + 200 +
    // 20 = 490. For equal widths this leaves a gap of a tenth of a button.
    patientTwo_->setPosition(x1 + w1 + 0.1f * w2, 0.3f * h);
}

void BraceSelection::CharacterClick(mx::MenuItem* sender) {
    mx::Director& director = mx::Director::get();
    mx::Store& store = director.store();
    director.audio().playEffect("click.mp3");
    const int patient = sender->getTag();
    store.setInt(keys::kCharacterSelect, patient);
    store.flush();
    host::finishFlurry(kScreenName);
    director.log().print("NUMBER : %d", patient);

    chosenPatient_ = patient;
    // Read before startVisit, which is handed the same store, so chosenStage_ keeps the stage as
    // it was when the patient was chosen.
    chosenStage_ = store.getInt(progression::keysFor(patient).stage);
    const progression::VisitStart start = progression::startVisit(store, patient);
    if (patient == 1) {
        if (const char* format = logFormatFor(start)) {
            director.log().print(format, patient);
        }
    }
    // The scene change comes last, after the choice is stored and the visit's start is known.
    director.replaceScene(makeScene(progression::screenFor(start)), kFadeToVisit);
}

void BraceSelection::callAdd() {
    host::send("callAdmobIntersitial");
}

void BraceSelection::keyBackClicked() {
    host::finishFlurry(kScreenName);
    mx::Director::get().replaceScene(makeScene(ScreenId::Title), kFadeToTitle);
}

}  // namespace molarix
