/*
 * Draws a box into a new texture one pixel at a time. Each pixel centre is turned into a signed
 * distance from the box's edge, and that distance decides both how opaque the pixel is and whether
 * it takes the outline or the fill.
 */
#include "hosts/desktop/GateArt.h"

#include <algorithm>
#include <cmath>

namespace molarix {
namespace {

// Signed distance from p to a box of half size `half` with corners of `radius`,
// centred at the origin (negative inside).
float roundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
    // Measured from the straight-edged core, the box shrunk by the radius. With half size 10 and
    // radius 4, the point (9, 9) gives 3 and 3, so hypot 4.24 less 4 puts it 0.24 outside the
    // corner.
    const float qx = std::abs(px) - (halfW - radius);
    const float qy = std::abs(py) - (halfH - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

uint8_t mix(uint8_t a, uint8_t b, float t) {
    return uint8_t(std::lround(float(a) + (float(b) - float(a)) * t));
}

}  // namespace

mx::TexturePtr roundedBox(int width, int height, float radius, float border, mx::Color4B fill,
                          mx::Color4B outline) {
    width = std::max(1, width);
    height = std::max(1, height);
    // The sizes are at least 1 by now, so the upper bound is never below the lower one, as clamp
    // requires. A 40 x 20 box asked for radius 50 gets 10.
    radius = std::clamp(radius, 0.0f, float(std::min(width, height)) / 2);
    auto texture = std::make_shared<mx::Texture>();
    texture->id = mx::Texture::nextId();
    texture->name = "gate:box";
    mx::Image& image = texture->image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    const float halfW = float(width) / 2, halfH = float(height) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float d = roundedBoxDistance(float(x) + 0.5f - halfW, float(y) + 0.5f - halfH,
                                               halfW, halfH, radius);
            // The edge fades over one pixel: d = 0 gives half cover. With a border of 4, d = -2
            // gives inner 0, all outline, and d = -6 gives inner 1, all fill.
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            const float inner = std::clamp(0.5f - (d + border), 0.0f, 1.0f);
            uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
            p[0] = mix(outline.r, fill.r, inner);
            p[1] = mix(outline.g, fill.g, inner);
            p[2] = mix(outline.b, fill.b, inner);
            p[3] = uint8_t(std::lround(cover * float(mix(outline.a, fill.a, inner))));
        }
    }
    return texture;
}

}  // namespace molarix
