// ShowCrossPromo: the promotion popup that offers another app above every screen.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Layer.h"

namespace molarix {

class ShowCrossPromo : public mx::Layer {
  public:
    static std::shared_ptr<ShowCrossPromo> create();
    std::string className() const override { return "ShowCrossPromo"; }
};

}  // namespace molarix
