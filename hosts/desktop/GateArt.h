// GateArt: the parental gate's pictures, drawn in code in the game's look (soft
// fills, thick rounded outlines): rounded boxes and circles, antialiased.
#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Texture.h"

namespace molarix {

// A `width` x `height` box with corners of `radius` (half the shorter side: a pill or
// a circle), filled with `fill` inside an outline of `outline`, `border` pixels thick.
mx::TexturePtr roundedBox(int width, int height, float radius, float border, mx::Color4B fill,
                          mx::Color4B outline);

}  // namespace molarix
