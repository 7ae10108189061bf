/*
 * Hands out the lowest armed slot and clears it, ignoring slot numbers outside the range.
 */
#include "game/treatment/ParticleSlots.h"

namespace molarix::treatment {

ParticleSlots::ParticleSlots(int count, SlotRule rule)
    : armed_(count > 0 ? size_t(count) : 0, false), rule_(rule) {
}

void ParticleSlots::arm(int slot) {
    if (slot >= 0 && size_t(slot) < armed_.size()) {
        armed_[size_t(slot)] = true;
    }
}

bool ParticleSlots::isArmed(int slot) const {
    return slot >= 0 && size_t(slot) < armed_.size() && armed_[size_t(slot)];
}

std::optional<int> ParticleSlots::take() {
    for (size_t i = 0; i < armed_.size(); ++i) {
        if (armed_[i]) {
            armed_[i] = false;
            if (rule_ == SlotRule::Chain) {
                // arm ignores an index past the end, so with three slots and just slot 0 armed,
                // take gives 0, 1, 2 and then none.
                arm(int(i) + 1);
            }
            return int(i);
        }
    }
    return std::nullopt;
}

}  // namespace molarix::treatment
