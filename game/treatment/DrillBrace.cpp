#include "game/treatment/DrillBrace.h"

#include "game/treatment/PlaceholderScreen.h"

namespace molarix {

mx::ScenePtr DrillBrace::scene() {
    return PlaceholderScreen::sceneNamed("DrillBrace");
}

}  // namespace molarix
