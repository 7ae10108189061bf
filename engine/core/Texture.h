// Texture: a picture (RGBA, 8 bits per channel, rows top to bottom). Its size is
// known from the start; a content picture's pixels may still be decoding, or already
// freed once a renderer holds its own copy (the texture cache gives them on demand).
// Renderers upload it on first use and key their copy by `id`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mx {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes (none while not decoded)
    bool opaque = false;        // every pixel's alpha is 255 (known once decoded)

    bool empty() const { return width <= 0 || height <= 0; }
    // A fully transparent picture of w x h (an empty one when either is not positive).
    static Image transparent(int w, int h) {
        Image image;
        if (w > 0 && h > 0) {
            image.width = w;
            image.height = h;
            image.rgba.assign(size_t(w) * size_t(h) * 4, 0);
        }
        return image;
    }
    bool hasPixels() const { return !empty() && rgba.size() >= size_t(width) * height * 4; }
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
