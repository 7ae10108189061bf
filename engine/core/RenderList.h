// RenderList: what one frame draws, as an ordered list of textured quads in screen
// coordinates. The core fills it; a renderer backend draws it.
#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Texture.h"

namespace mx {

enum class BlendMode { Alpha, Additive };

struct DrawQuad {
    TexturePtr texture;  // never null; a 1x1 white texture for plain colour
    // Corners in screen space: bottom-left, bottom-right, top-right, top-left.
    Vec2 corners[4];
    // Texture coordinates of the bottom-left and top-right corners (0..1, v down).
    float u0 = 0, v0 = 1, u1 = 1, v1 = 0;
    Color4B color;  // tint and opacity
    BlendMode blend = BlendMode::Alpha;
};

class RenderList {
  public:
    Size surface;  // the window size in pixels
    Color3B clearColor{0, 0, 0};
    std::vector<DrawQuad> quads;

    void clear() { quads.clear(); }
    void add(DrawQuad q) { quads.push_back(std::move(q)); }
    // A quad of `size` drawn with `world` applied to (0,0)..(size).
    void addRect(const TexturePtr& tex, const AffineTransform& world, Size size, Color4B color,
                 BlendMode blend = BlendMode::Alpha);
    // Scales every colour (the quads' tints and the clear colour, not their opacity) by
    // keep / 255: the frame as black laid over it at 255 - keep would show it.
    void dim(int keep);
};

// A shared 1x1 white texture for plain colour quads.
TexturePtr whiteTexture();

}  // namespace mx
