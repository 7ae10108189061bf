// How every screen and overlay is made: constructed, initialised, and handed over
// only when its initialisation succeeded; and a scene holding a screen.
#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace molarix {

// A new T, or null when its init() fails.
template <class T, class... Args>
std::shared_ptr<T> createInitialised(Args&&... args) {
    auto layer = std::make_shared<T>(std::forward<Args>(args)...);
    return layer->init() ? layer : nullptr;
}

// A new scene holding `screen` (an empty scene when there is none).
inline mx::ScenePtr sceneWith(std::shared_ptr<mx::Layer> screen) {
    auto scene = mx::Scene::create();
    if (screen) {
        scene->addChild(std::move(screen));
    }
    return scene;
}

}  // namespace molarix
