// DrillBrace: the drilling visit. For now a blank screen that stands in its place,
// so that the cleaning and bleaching screens have somewhere to go.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Layer.h"

namespace molarix {

class DrillBrace : public mx::Layer {
  public:
    static mx::ScenePtr scene();
    static std::shared_ptr<DrillBrace> create();
    std::string className() const override { return "DrillBrace"; }
};

}  // namespace molarix
