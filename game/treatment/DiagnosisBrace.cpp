#include "game/treatment/DiagnosisBrace.h"

#include "game/treatment/PlaceholderScreen.h"

namespace molarix {

mx::ScenePtr DiagnosisBrace::scene() {
    return PlaceholderScreen::sceneNamed("DiagnosisBrace");
}

}  // namespace molarix
