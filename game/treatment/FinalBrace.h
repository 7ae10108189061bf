// FinalBrace: the end of a visit. The patient sits behind a table with the visit's
// mouth picture, and a next-patient button leads back to the character selection.
// Building the screen advances the patient's stored progress, once, before the
// player can do anything; after the last visit it starts the treatment over.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Menu.h"
#include "game/treatment/TreatmentScreen.h"

namespace molarix {

class FinalBrace : public TreatmentScreen {
  public:
    static mx::ScenePtr scene();
    static std::shared_ptr<FinalBrace> create();
    FinalBrace();
    std::string className() const override { return "FinalBrace"; }

    void creatGameScreen() override;
    // The jelly wobble of the next-patient button.
    void completeAnim();
    // The next-patient button: the selection follows after a short wait.
    void nextButton() override;
    void replace();

    // ---- read access for the tests ----
    mx::Sprite* finalTable() const { return finalTable_; }
    mx::MenuItemImage* nextPatientButton() const { return nextPatientButton_; }

  private:
    mx::Sprite* finalBackground_ = nullptr;
    mx::Sprite* finalTable_ = nullptr;
    mx::MenuItemImage* nextPatientButton_ = nullptr;
    mx::Menu* nextPatientMenu_ = nullptr;
};

}  // namespace molarix
