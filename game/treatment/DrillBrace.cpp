#include "game/treatment/DrillBrace.h"

namespace molarix {

std::shared_ptr<DrillBrace> DrillBrace::create() {
    auto screen = std::make_shared<DrillBrace>();
    return screen->init() ? screen : nullptr;
}

mx::ScenePtr DrillBrace::scene() {
    mx::ScenePtr scene = mx::Scene::create();
    if (auto screen = create()) {
        scene->addChild(std::move(screen));
    }
    return scene;
}

}  // namespace molarix
