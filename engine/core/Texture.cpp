#include "engine/core/Texture.h"

#include <atomic>

namespace mx {

uint64_t Texture::nextId() {
    // Renderers key their uploaded copies by id, so ids are never reused.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace mx
