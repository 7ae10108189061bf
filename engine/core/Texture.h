// Texture: a decoded picture in memory (RGBA, 8 bits per channel, rows top to
// bottom). Renderers upload it on first use and key their copy by `id`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mx {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
};

struct Texture {
    uint64_t id = 0;   // unique for the process; never reused
    std::string name;  // the content file name, or a label's description
    Image image;
    bool placeholder = false;  // stands in for a missing or broken file

    int width() const { return image.width; }
    int height() const { return image.height; }
    static uint64_t nextId();
};

using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace mx
