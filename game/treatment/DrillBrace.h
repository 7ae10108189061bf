// DrillBrace: a treatment screen of the visit (a placeholder until it is built).
#pragma once

#include "engine/core/Layer.h"

namespace molarix {

class DrillBrace {
  public:
    static mx::ScenePtr scene();
};

}  // namespace molarix
