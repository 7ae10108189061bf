// Layer and Scene. A screen is a Layer subclass inside a Scene; the director runs
// one scene at a time. Layers receive touches while their touch handling is on and
// the back key while their keypad is on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace mx {

// One finger. `location` is in screen coordinates (origin lower left); `view` is
// where the host reported it (origin top left).
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 view;
};
using Touches = std::vector<Touch>;

class Layer : public Node {
  public:
    static std::shared_ptr<Layer> create();
    Layer();
    const char* kind() const override { return "Layer"; }

    // Returns false when the layer cannot be initialised (screens fail creation then).
    virtual bool init() { return true; }

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setKeypadEnabled(bool on) { keypadEnabled_ = on; }
    bool isKeypadEnabled() const { return keypadEnabled_; }

    virtual void onTouchesBegan(const Touches& /*touches*/) {}
    virtual void onTouchesMoved(const Touches& /*touches*/) {}
    virtual void onTouchesEnded(const Touches& /*touches*/) {}
    virtual void keyBackClicked() {}

  private:
    bool touchEnabled_ = false;
    bool keypadEnabled_ = false;
};

class Scene : public Node {
  public:
    static std::shared_ptr<Scene> create();
    Scene();
    const char* kind() const override { return "Scene"; }
    // The class of the first child that names one (the screen layer).
    std::string className() const override;
};

using ScenePtr = std::shared_ptr<Scene>;

}  // namespace mx
