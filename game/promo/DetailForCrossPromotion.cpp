#include "game/promo/DetailForCrossPromotion.h"

namespace molarix {

std::shared_ptr<DetailForCrossPromotion> DetailForCrossPromotion::create() {
    return std::make_shared<DetailForCrossPromotion>();
}

// The feed request is not part of the game yet: nothing is asked of the host.
void DetailForCrossPromotion::callForInformation(HelloWorld* /*screen*/) {
}

}  // namespace molarix
