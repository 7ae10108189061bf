#include "engine/services/Random.h"

#include <stdlib.h>

#ifdef __EMSCRIPTEN__
#include <sys/random.h>
#endif

namespace mx {
namespace {

// The platform's cryptographic random numbers: arc4random where the C library has it,
// the browser's through getentropy in the browser build.
uint32_t platformRandom() {
#ifdef __EMSCRIPTEN__
    uint32_t value = 0;
    getentropy(&value, sizeof value);
    return value;
#else
    return arc4random();
#endif
}

}  // namespace

uint32_t Random::next() {
    if (!seeded_) {
        return platformRandom();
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
