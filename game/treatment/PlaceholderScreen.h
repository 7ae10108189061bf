// PlaceholderScreen: stands in for a treatment screen that is not built yet. It
// shows the room's background and returns to the title screen on the back key, so
// the player is never stuck on it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Layer.h"

namespace molarix {

class PlaceholderScreen : public mx::Layer {
  public:
    explicit PlaceholderScreen(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }
    bool init() override;
    void keyBackClicked() override;

    // A scene holding a placeholder that reports itself as `name`.
    static mx::ScenePtr sceneNamed(const std::string& name);

  private:
    std::string name_;
};

}  // namespace molarix
