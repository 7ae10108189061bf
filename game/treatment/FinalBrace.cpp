#include "game/treatment/FinalBrace.h"

#include "game/treatment/PlaceholderScreen.h"

namespace molarix {

mx::ScenePtr FinalBrace::scene() {
    return PlaceholderScreen::sceneNamed("FinalBrace");
}

}  // namespace molarix
