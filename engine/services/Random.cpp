#include "engine/services/Random.h"

#include <stdlib.h>

namespace mx {

uint32_t Random::next() {
    if (!seeded_) {
        return arc4random();
    }
    // splitmix64: a small, well-mixed generator; the upper half of each output.
    state_ += 0x9e3779b97f4a7c15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z >> 32);
}

void Random::reseed(std::optional<uint64_t> seed) {
    seeded_ = seed.has_value();
    state_ = seed.value_or(0);
}

}  // namespace mx
