// ImageHeader: reads a picture's width and height from its file header without
// decoding it, so that oversized pictures are refused before any pixel memory is
// spent on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mx {

struct ImageHeader {
    const char* format = "";  // "PNG", "JPEG", "GIF", "BMP", "WebP"
    int width = 0;
    int height = 0;
};

// False when the bytes are not a PNG, JPEG, GIF, BMP or WebP header we can read.
bool readImageHeader(const uint8_t* data, size_t size, ImageHeader& out);

}  // namespace mx
