// A particle file from the content folder: read, then run for a few seconds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mx::ParticleConfig config;
    std::string error, capped;
    if (!mx::parseParticleFile(std::string(reinterpret_cast<const char*>(data), size), config,
                               error, &capped)) {
        return 0;
    }
    config.textureFile.clear();  // no director here to load it
    auto effect = mx::ParticleSystem::createWithConfig(config);
    for (int frame = 0; frame < 120; ++frame) {
        effect->update(1.0f / 30.0f);
    }
    return 0;
}
