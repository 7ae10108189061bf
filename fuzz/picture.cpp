// A downloaded picture: decoded within the limits and saved as a PNG, or refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "game/promo/PromoPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<mx::ImageCodec> codec = mx::makePngCodec();
    static const std::string path =
        "/tmp/molarix-fuzz-picture-" + std::to_string(getpid()) + ".png";
    const std::vector<uint8_t> bytes(data, data + size);
    if (molarix::promo::savePicture(*codec, bytes, path).empty()) {
        unlink(path.c_str());
    }
    return 0;
}
