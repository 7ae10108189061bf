// BraceSelection: the screen on which the player picks a patient; the pick opens
// the screen that the patient's stored progress calls for.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Layer.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"

namespace molarix {

class Settings;

class BraceSelection : public mx::Layer {
  public:
    static mx::ScenePtr scene();
    static std::shared_ptr<BraceSelection> create();
    std::string className() const override { return "BraceSelection"; }
    bool init() override;

    void creatGameScreen();
    void CharacterClick(mx::MenuItem* sender);
    void callAdd();
    void keyBackClicked() override;

  private:
    mx::Size winSize_;
    Settings* settingsOverlay_ = nullptr;
    mx::Sprite* background_ = nullptr;
    mx::Sprite* logo_ = nullptr;
    mx::MenuItemImage* patientOne_ = nullptr;
    mx::MenuItemImage* patientTwo_ = nullptr;
    mx::Menu* patientMenu_ = nullptr;
    int chosenPatient_ = 0;
    int chosenStage_ = 0;
};

}  // namespace molarix
