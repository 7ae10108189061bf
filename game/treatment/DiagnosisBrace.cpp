#include "game/treatment/DiagnosisBrace.h"

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/Utils.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

// Each line of a note starts with a space; the first one is never typed.
constexpr const char* kNotes[] = {
    " Rurora's teeth are in critical\n condition it will take 2 visits\n for a perfect smile.",
    " Divov's teeth are in critical\n condition it will take 3 visits\n for a perfect smile.",
};

constexpr const char* kClosedDirtyMouth = "mouth-dirt-close.png";

// Where things stand, and in front of what.
struct Layout {
    int notePadZ = 100;
    int forwardZ = 101;
    int noteZ = 102;
    int middleArmZ = 18;
    int upperArmZ = 20;
    int filmZ = 22;
    int machineZ = 1;  // on the swinging arm
    int lightZ = 0;    // on the film
    // The fixed arm, in fractions of the portrait's box from the portrait's position.
    mx::Vec2 upperArm{0.475f, 0.32f};
    // The swinging arm hangs this many fixed-arm widths left of the fixed arm.
    float middleArmLeft = 0.3f;
    // The head, in head widths and heights in from the swinging arm's top right corner.
    mx::Vec2 machineIn{0.16f, 1.6f};
    // Where the arm and the head turn about.
    mx::Vec2 middleArmPivot{0.5f, 1.0f};
    mx::Vec2 machinePivot{0.5f, 0.9f};
    // The film hangs this many film heights below the head.
    float filmBelow = 0.55f;
    // The scanning light runs between these heights of the film, at its middle.
    float lightTop = 0.84f;
    float lightBottom = 0.2f;
    // The note: reference-layout font size and box, its top right corner in window fractions.
    // Each of its lines fits the box with room to spare (the text is never broken
    // again) and stays on the pad's unruled band.
    float noteFontSize = 34.0f;
    mx::Size noteBox{540.0f, 1000.0f};
    mx::Vec2 noteTopRight{0.88f, 0.6f};
};
constexpr Layout kLayout{};

// When things happen, in seconds.
struct Timing {
    float swing = 2.5f;
    float swingDegrees = 45.0f;
    float headAfter = 2.6f;  // from the start of the swing
    float headTurn = 1.5f;
    float headDegrees = -45.0f;  // against the arm: level on the screen
    float easeRate = 2.0f;
    float filmAfter = 1.8f;  // from the start of the head's turn
    float lightMove = 0.5f;
    unsigned lightPasses = 3;  // down and up again
    float filmFadeIn = 3.0f;
    float noteAfter = 3.2f;  // from the film's appearance
    float typing = 0.1f;     // per character
    float noteUploadAfter = 2.0f;
    float noteUploadEvery = 0.1f;
    float filmFadeOut = 0.5f;
    float leaveAfter = 1.0f;  // from the press of the forward button
};
constexpr Timing kTiming{};

constexpr const char* kTypewriter = "typewriter.mp3";
constexpr const char* kClick = "click.mp3";

}  // namespace

DiagnosisBrace::DiagnosisBrace()
    : TreatmentScreen(treatment::valuesFor(treatment::Screen::Diagnosis)) {
}

std::shared_ptr<DiagnosisBrace> DiagnosisBrace::create() {
    return createInitialised<DiagnosisBrace>();
}

mx::ScenePtr DiagnosisBrace::scene() {
    return sceneWith(create());
}

void DiagnosisBrace::creatGameScreen() {
    mx::Store& store = mx::Director::get().store();
    store.setBool(keys::kIsBottom, false);
    store.flush();

    readPatient();
    noteText_ = kNotes[characterNumber_ == 2 ? 1 : 0];
    buildPortrait(kClosedDirtyMouth);

    auto pad = mx::Sprite::create("note-pad.png");
    Utils::makeFullSize(pad.get());
    pad->setPosition(winSize_.width / 2, winSize_.height / 2);
    pad->setVisible(false);
    notePad_ = addChild(std::move(pad), kLayout.notePadZ);

    auto label = mx::Label::create(
        "", "", Utils::getWidth(kLayout.noteFontSize),
        {Utils::getWidth(kLayout.noteBox.width), Utils::getHeight(kLayout.noteBox.height)},
        mx::TextAlign::Center);
    label->setColor({0, 0, 0});
    label->setAnchorPoint({1.0f, 1.0f});
    label->setPosition(kLayout.noteTopRight.x * winSize_.width,
                       kLayout.noteTopRight.y * winSize_.height);
    noteLabel_ = addChild(std::move(label), kLayout.noteZ);
    // Laid out while the X-ray plays and handed to the renderer a band a tick once the
    // screen change is well over, ready for the typing.
    typedNote_.prepare(*noteLabel_, noteText_.substr(size_t(typedCount_)));
    after("uploadNoteSoon", kTiming.noteUploadAfter, [this] {
        every("uploadNote", kTiming.noteUploadEvery, [this] {
            if (typedNote_.uploadAhead()) {
                unschedule("uploadNote");
            }
        });
    });

    createXrayParts();
    startBlinkingAndTools();
}

void DiagnosisBrace::createXrayParts() {
    const mx::Size portrait = character_->getBoundingBox().size;
    upperArm_ =
        addScaledSprite(this, "uper-arm.png", kLayout.upperArmZ,
                        {character_->getPositionX() + kLayout.upperArm.x * portrait.width,
                         character_->getPositionY() + kLayout.upperArm.y * portrait.height});
    middleArm_ = addScaledSprite(
        this, "middel-arm.png", kLayout.middleArmZ,
        {upperArm_->getPositionX() - kLayout.middleArmLeft * upperArm_->getBoundingBox().size.width,
         upperArm_->getPositionY()});
    auto machine = mx::Sprite::create("xray-machine.png");
    const mx::Size arm = middleArm_->getContentSize();
    const mx::Size head = machine->getContentSize();
    machine->setPosition(arm.width - kLayout.machineIn.x * head.width,
                         arm.height - kLayout.machineIn.y * head.height);
    xrayMachine_ = middleArm_->addChild(std::move(machine), kLayout.machineZ);
    middleArmMove();
}

void DiagnosisBrace::middleArmMove() {
    // The positions were set for centre anchors: the pictures shift as the anchors move
    // to the pivots, and the screen shows them so shifted.
    middleArm_->setAnchorPoint(kLayout.middleArmPivot);
    xrayMachine_->setAnchorPoint(kLayout.machinePivot);
    middleArm_->runAction(
        mx::easeInOut(mx::rotateTo(kTiming.swing, kTiming.swingDegrees), kTiming.easeRate));
    after("moveXrayScreen", kTiming.headAfter, [this] { moveXrayScreen(); });
}

void DiagnosisBrace::moveXrayScreen() {
    xrayMachine_->runAction(
        mx::easeInOut(mx::rotateTo(kTiming.headTurn, kTiming.headDegrees), kTiming.easeRate));
    after("xRayFilmVisible", kTiming.filmAfter, [this] { xRayFilmVisible(); });
}

void DiagnosisBrace::xRayFilmVisible() {
    const mx::Vec2 head = middleArm_->convertToWorldSpace(xrayMachine_->getPosition());
    xrayFilm_ = addScaledSprite(this, "xray.png", kLayout.filmZ, {});
    xrayFilm_->setOpacity(0);
    xrayFilm_->setPosition(head.x,
                           head.y - kLayout.filmBelow * xrayFilm_->getBoundingBox().size.height);

    auto light = mx::Sprite::create("uv-lite.png");
    const mx::Size film = xrayFilm_->getContentSize();
    const mx::Vec2 top{0.5f * film.width, kLayout.lightTop * film.height};
    const mx::Vec2 bottom{0.5f * film.width, kLayout.lightBottom * film.height};
    light->setPosition(top);
    uvLight_ = xrayFilm_->addChild(std::move(light), kLayout.lightZ);
    uvLight_->runAction(mx::repeat(
        mx::sequence({mx::moveTo(kTiming.lightMove, bottom), mx::moveTo(kTiming.lightMove, top)}),
        kTiming.lightPasses));
    xrayFilm_->runAction(mx::fadeIn(kTiming.filmFadeIn));
    after("createButton", kTiming.noteAfter, [this] { createButton(); });
}

void DiagnosisBrace::createButton() {
    uvLight_->setVisible(false);
    notePad_->setVisible(true);
    typedNote_.begin(*noteLabel_, noteText_.substr(size_t(typedCount_)));
    every("changeText", kTiming.typing, [this] { changeText(); });

    createForwardButton();
    // In front of the note pad.
    reorderChild(forwardMenu_, kLayout.forwardZ);
}

void DiagnosisBrace::changeText() {
    if (typedCount_ < int(noteText_.size())) {
        mx::Director::get().audio().playEffect(kTypewriter);
        const char next = noteText_[size_t(typedCount_)];
        noteLabel_->setString(noteLabel_->getString() + next);
        typedNote_.type(next);
        ++typedCount_;
        return;
    }
    unschedule("changeText");
    typedNote_.done();
    showForwardButton();
}

void DiagnosisBrace::nextButton() {
    mx::Director::get().audio().playEffect(kClick);
    xrayFilm_->runAction(mx::fadeOut(kTiming.filmFadeOut));
    // A second press during the wait only re-arms the same timer: one change.
    after("replace", kTiming.leaveAfter, [this] { replace(); });
}

void DiagnosisBrace::replace() {
    unschedule("completeAnim");
    leaveForNextScreen();
}

}  // namespace molarix
