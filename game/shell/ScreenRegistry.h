// ScreenRegistry: the one place that knows how each screen is made. Screens and the
// shell ask it for the next screen's scene by id instead of including that screen.
#pragma once

#include "engine/core/Layer.h"
#include "game/shell/ScreenId.h"

namespace molarix {

// A new scene holding a new screen of this id.
mx::ScenePtr makeScene(ScreenId id);

}  // namespace molarix
