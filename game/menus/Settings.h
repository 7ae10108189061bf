// Settings: the overlay in the upper left corner of the selection and treatment
// screens: a settings button that slides out a sound switch and a home button.
#pragma once

#include <memory>

#include "engine/core/Layer.h"
#include "engine/core/Menu.h"

namespace molarix {

class Settings : public mx::Layer {
  public:
    static std::shared_ptr<Settings> create();
    std::string className() const override { return "Settings"; }
    bool init() override;

    void settingsClicked();
    void soundClicked(mx::MenuItem* button);
    void homeClicked();
    bool isOpen() const { return open_; }

  private:
    mx::Size winSize_;
    bool open_ = false;
};

}  // namespace molarix
