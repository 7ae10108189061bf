#include "game/promo/ShowCrossPromo.h"

#include "game/shell/ScreenFactory.h"

namespace molarix {

// The popup's content comes with the promotion feed; until then it is an empty layer.
std::shared_ptr<ShowCrossPromo> ShowCrossPromo::create() {
    return createInitialised<ShowCrossPromo>();
}

}  // namespace molarix
