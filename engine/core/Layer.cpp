/*
 * Builds layers and scenes at the size the window has when they are constructed, and names a scene
 * after its content.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"

namespace mx {

namespace {

Size windowSize() {
    // Without a director the size is zero, so nodes can still be constructed.
    Director* d = Director::current();
    return d ? d->getWinSize() : Size();
}

}  // namespace

std::shared_ptr<Layer> Layer::create() {
    auto layer = make<Layer>();
    if (!layer->init()) {
        return nullptr;
    }
    return layer;
}

// Layers sit at the lower left and cover the window.
Layer::Layer() {
    setContentSize(windowSize());
}

std::shared_ptr<Scene> Scene::create() {
    return make<Scene>();
}

Scene::Scene() {
    setContentSize(windowSize());
}

std::string Scene::className() const {
    // Children are asked in order, and those with an empty name are passed over.
    for (const auto& child : getChildren()) {
        std::string name = child->className();
        if (!name.empty()) {
            return name;
        }
    }
    return {};
}

}  // namespace mx
