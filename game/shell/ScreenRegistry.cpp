/*
 * Maps a screen id to the static scene() of the class that implements it, so callers need only the
 * id. A new screen needs its include and its case here.
 */
#include "game/shell/ScreenRegistry.h"

#include "game/menus/HelloWorld.h"
#include "game/shell/BraceSelection.h"
#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "game/treatment/DiagnosisBrace.h"
#include "game/treatment/DrillBrace.h"
#include "game/treatment/FinalBrace.h"
#include "game/treatment/WireBrace.h"

namespace molarix {

mx::ScenePtr makeScene(ScreenId id) {
    // Without a default label, compilers can warn when an id has no case.
    switch (id) {
        case ScreenId::Title:
            return HelloWorld::scene();
        case ScreenId::Selection:
            return BraceSelection::scene();
        case ScreenId::Diagnosis:
            return DiagnosisBrace::scene();
        case ScreenId::Clean:
            return CleanBrace::scene();
        case ScreenId::Brush:
            return BrushBrace::scene();
        case ScreenId::Drill:
            return DrillBrace::scene();
        case ScreenId::Wire:
            return WireBrace::scene();
        case ScreenId::Final:
            return FinalBrace::scene();
    }
    // Reached only by a value that matches no case; it gets the title screen.
    return HelloWorld::scene();
}

}  // namespace molarix
