/*
 * Turns rectangles into screen quads, with a shared white texel standing in for a missing texture,
 * and darkens a frame by scaling its colours.
 */
#include "engine/core/RenderList.h"

namespace mx {

void RenderList::addRect(const TexturePtr& tex, const AffineTransform& world, Size size,
                         Color4B color, BlendMode blend) {
    DrawQuad q;
    q.texture = tex ? tex : whiteTexture();
    q.corners[0] = world.apply({0, 0});
    q.corners[1] = world.apply({size.width, 0});
    q.corners[2] = world.apply({size.width, size.height});
    q.corners[3] = world.apply({0, size.height});
    q.color = color;
    q.blend = blend;
    quads.push_back(std::move(q));
}

TexturePtr whiteTexture() {
    // Built on the first call and shared afterwards, so plain colour quads all refer to one
    // texture id.
    static const TexturePtr white = [] {
        auto t = std::make_shared<Texture>();
        t->id = Texture::nextId();
        t->name = "<white>";
        t->image.width = 1;
        t->image.height = 1;
        t->image.rgba = {255, 255, 255, 255};
        t->image.opaque = true;
        return TexturePtr(std::move(t));
    }();
    return white;
}

void RenderList::dim(int keep) {
    // Adding 127 rounds to nearest: 200 at keep 128 is 25727 / 255, so 100. keep must lie in
    // 0..255 for the result to fit a byte.
    auto scaled = [keep](uint8_t c) { return static_cast<uint8_t>((c * keep + 127) / 255); };
    if (keep == 0) {
        quads.clear();  // all black: only the clear colour is left to draw
    }
    for (DrawQuad& q : quads) {
        q.color.r = scaled(q.color.r);
        q.color.g = scaled(q.color.g);
        q.color.b = scaled(q.color.b);
    }
    clearColor = {scaled(clearColor.r), scaled(clearColor.g), scaled(clearColor.b)};
}

}  // namespace mx
