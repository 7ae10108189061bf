// FrameChanges: what a renderer has to draw again when a frame follows the one it shows.
// Each quad is kept with its output-pixel vertices and the pixel box it can touch;
// comparing the new list with the shown one gives the boxes whose pixels may differ
// (the old and the new place of every quad that moved, changed or came and went),
// merged into a few rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RenderList.h"

namespace mx {

// Output pixels x0 <= x < x1, y0 <= y < y1 (top left origin); empty when x1 <= x0.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    bool overlaps(const PixelRect& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    PixelRect unite(const PixelRect& o) const;
    PixelRect intersect(const PixelRect& o) const;
};

// A quad as drawn into the output: what decides its pixels, and where they can be.
struct ShownQuad {
    uint64_t texture = 0;
    Vec2 xy[4];  // output pixels, in the order of DrawQuad::corners
    float uv[4] = {0, 0, 0, 0};
    Color4B color;
    BlendMode blend = BlendMode::Alpha;
    PixelRect box;  // every pixel it can touch, within the surface

    bool drawsLike(const ShownQuad& o) const;
    // Its pixels include every pixel of `area`: it is an upright rectangle that holds
    // all of it (the centre of each pixel at least half a pixel inside).
    bool covers(const PixelRect& area) const;
};

// Where a surface lies in an output of outW x outH pixels: the whole surface centred,
// without stretching (bars beside or above it where the shapes differ).
struct SurfaceView {
    // The colour of the bars, the same on every renderer.
    static constexpr Color3B kBarColor{20, 22, 30};

    Size surface;
    float scale = 1;
    Vec2 offset;       // output pixels of the surface's top left corner
    PixelRect inside;  // the surface's pixels within the output

    // A frame's surface in the output; a frame without a surface size fills it.
    static SurfaceView fit(Size frameSurface, int outW, int outH);
    // A point of the surface (y up from the lower left) in output pixels (y down).
    Vec2 toOutput(Vec2 p) const {
        return {offset.x + p.x * scale, offset.y + (surface.height - p.y) * scale};
    }
    // An output pixel in the surface's view coordinates (y down from the top left).
    Vec2 toView(Vec2 output) const {
        return {(output.x - offset.x) / scale, (output.y - offset.y) / scale};
    }
};

// The pixels of `inside` that a quad with these output vertices can touch (one pixel
// of margin all round); all of `inside` when a vertex is not a finite number.
PixelRect pixelBox(const Vec2 (&xy)[4], const PixelRect& inside);

// A handful of rectangles covering every pixel added; boxes that overlap, touch or lie
// close together are merged, and past the limit the pair that grows least is merged.
class ChangedArea {
  public:
    static constexpr int kMaxRects = 6;

    void clear() { count_ = 0; }
    void add(PixelRect r);
    bool empty() const { return count_ == 0; }
    int64_t area() const;
    const PixelRect* begin() const { return rects_.data(); }
    const PixelRect* end() const { return rects_.data() + count_; }

  private:
    void removeAt(int i);

    std::array<PixelRect, kMaxRects> rects_{};
    int count_ = 0;
};

// The output a frame is drawn into and what fills it; a frame for another output than
// the one shown is drawn whole.
struct FrameOutput {
    int width = 0, height = 0;
    Size surface;
    Color3B clear;
    constexpr bool operator==(const FrameOutput&) const = default;
};

// Every quad of `frame` as it will be drawn through `view`, in their order.
void layOutQuads(const RenderList& frame, const SurfaceView& view, std::vector<ShownQuad>& out);

// Adds the pixels that may differ between a frame of `shown` quads and one of `next`.
void addChanges(const std::vector<ShownQuad>& shown, const std::vector<ShownQuad>& next,
                ChangedArea& changed);

}  // namespace mx
