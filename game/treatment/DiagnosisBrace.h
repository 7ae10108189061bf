// DiagnosisBrace: the X-ray diagnosis that opens a patient's treatment. An X-ray
// machine on jointed arms swings in over the patient, the film of the teeth fades in
// under a scanning light, and a note pad types out how many visits the treatment
// takes. A forward button then leads on to the brushing and bleaching screen. The
// screen has no tools and takes no touch of its own.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Label.h"
#include "game/treatment/TreatmentScreen.h"
#include "game/treatment/TypedNote.h"

namespace molarix {

class DiagnosisBrace : public TreatmentScreen {
  public:
    static mx::ScenePtr scene();
    static std::shared_ptr<DiagnosisBrace> create();
    DiagnosisBrace();
    std::string className() const override { return "DiagnosisBrace"; }

    void creatGameScreen() override;
    // The fixed arm, the swinging arm and the X-ray head, then the swing.
    void createXrayParts();
    // The swinging arm turns in; the head follows in moveXrayScreen.
    void middleArmMove();
    void moveXrayScreen();
    // The film fades in under the scanning light.
    void xRayFilmVisible();
    // The note pad and the forward button (hidden), and the typewriter starts.
    void createButton();
    // Types the next character of the note, or shows the forward button when done.
    void changeText();
    // The forward button: the film fades out, then the next screen.
    void nextButton() override;
    void replace();

    // ---- read access for the tests ----
    const std::string& noteText() const { return noteText_; }
    int typedCount() const { return typedCount_; }
    mx::Label* noteLabel() const { return noteLabel_; }
    mx::Sprite* notePad() const { return notePad_; }
    mx::Sprite* middleArm() const { return middleArm_; }
    mx::Sprite* xrayMachine() const { return xrayMachine_; }
    mx::Sprite* xrayFilm() const { return xrayFilm_; }
    mx::Sprite* uvLight() const { return uvLight_; }
    mx::MenuItemImage* forwardButton() const { return forwardButton_; }

  private:
    std::string noteText_;
    int typedCount_ = 1;              // the first character, a space, is never typed
    mx::Label* noteLabel_ = nullptr;  // the whole typed text; shown once it is complete
    TypedNote typedNote_;             // the lines as they are typed
    mx::Sprite* notePad_ = nullptr;
    mx::Sprite* upperArm_ = nullptr;
    mx::Sprite* middleArm_ = nullptr;
    mx::Sprite* xrayMachine_ = nullptr;
    mx::Sprite* xrayFilm_ = nullptr;
    mx::Sprite* uvLight_ = nullptr;
};

}  // namespace molarix
