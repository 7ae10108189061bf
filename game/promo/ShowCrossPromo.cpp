#include "game/promo/ShowCrossPromo.h"

namespace molarix {

// The popup's content comes with the promotion feed; until then it is an empty layer.
std::shared_ptr<ShowCrossPromo> ShowCrossPromo::create() {
    auto popup = std::make_shared<ShowCrossPromo>();
    if (!popup->init()) {
        return nullptr;
    }
    return popup;
}

}  // namespace molarix
