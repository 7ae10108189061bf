// DetailForCrossPromotion: the promotion feed client. Each title screen hands it the
// chance to run; the feed itself is fetched once per run.
#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace molarix {

class HelloWorld;

class DetailForCrossPromotion : public mx::Node {
  public:
    static std::shared_ptr<DetailForCrossPromotion> create();
    // Starts the feed's first step for this run, with the title screen as the
    // target of the host's reply.
    void callForInformation(HelloWorld* screen);
};

}  // namespace molarix
