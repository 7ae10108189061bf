// ParticleSlots: the one-shot flags that choose the tray position of each
// completion sparkle. A sparkle takes the first armed slot and clears it; under the
// chain rule it then arms the next slot, so the n-th sparkle takes slot n.
#pragma once

#include <optional>
#include <vector>

#include "game/treatment/ScreenValues.h"

namespace molarix::treatment {

class ParticleSlots {
  public:
    ParticleSlots(int count, SlotRule rule);
    void arm(int slot);
    bool isArmed(int slot) const;
    // The slot the next sparkle takes (now cleared), or none when no slot is armed.
    std::optional<int> take();

  private:
    std::vector<bool> armed_;
    SlotRule rule_;
};

}  // namespace molarix::treatment
