// DiagnosisBrace: a treatment screen of the visit (a placeholder until it is built).
#pragma once

#include "engine/core/Layer.h"

namespace molarix {

class DiagnosisBrace {
  public:
    static mx::ScenePtr scene();
};

}  // namespace molarix
