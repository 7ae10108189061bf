/*
 * Turns a frame's quads into output pixels and finds the area that differs from the frame shown
 * before. SurfaceView::fit gives the scale and offset that layOutQuads applies to each corner, and
 * pixelBox bounds the result. addChanges then compares two such lists in drawing order and passes
 * the boxes of differing quads to ChangedArea, which merges them. Both lists need the same view,
 * because vertices and boxes are held in output pixels.
 */
#include "engine/core/FrameChanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mx {

namespace {

// Two boxes are drawn as one when their union costs at most this many pixels more
// than drawing both: a separate pass has a cost of its own.
constexpr int64_t kMergeSlack = 64 * 64;

// Negative when the boxes overlap enough. Two 10 x 10 boxes with a gap of 20 between them in x
// unite to 40 x 10, so the growth is 400 - 200 = 200.
int64_t growth(const PixelRect& a, const PixelRect& b) {
    return a.unite(b).area() - a.area() - b.area();
}

}  // namespace

PixelRect PixelRect::unite(const PixelRect& o) const {
    // An empty rectangle adds nothing; taking its corners into the min and max would stretch the
    // union towards them, often to 0,0.
    if (empty()) {
        return o;
    }
    if (o.empty()) {
        return *this;
    }
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    // Rectangles that lie apart give x1 < x0 or y1 < y0, which empty() accepts, so callers test
    // the result with empty().
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

SurfaceView SurfaceView::fit(Size frameSurface, int outW, int outH) {
    SurfaceView v;
    v.surface = {frameSurface.width > 0 ? frameSurface.width : float(outW),
                 frameSurface.height > 0 ? frameSurface.height : float(outH)};
    // The smaller ratio lets both sides fit: a 100 x 100 surface in a 200 x 100 output gets scale
    // 1 and offset 50,0.
    v.scale = std::min(float(outW) / v.surface.width, float(outH) / v.surface.height);
    v.offset = {(float(outW) - v.surface.width * v.scale) / 2,
                (float(outH) - v.surface.height * v.scale) / 2};
    v.inside = PixelRect{int(std::lround(v.offset.x)), int(std::lround(v.offset.y)),
                         int(std::lround(v.offset.x + v.surface.width * v.scale)),
                         int(std::lround(v.offset.y + v.surface.height * v.scale))}
                   .intersect(PixelRect{0, 0, outW, outH});
    return v;
}

void layOutQuads(const RenderList& frame, const SurfaceView& view, std::vector<ShownQuad>& out) {
    out.clear();
    for (const DrawQuad& q : frame.quads) {
        ShownQuad s;
        s.texture = q.texture ? q.texture->id : 0;
        for (int i = 0; i < 4; ++i) {
            s.xy[i] = view.toOutput(q.corners[i]);
        }
        s.uv[0] = q.u0;
        s.uv[1] = q.v0;
        s.uv[2] = q.u1;
        s.uv[3] = q.v1;
        s.color = q.color;
        s.blend = q.blend;
        // A quad without a texture gets an empty box, so it adds no changed pixels, but it keeps
        // its place in the list so that indices still match the frame's.
        s.box = q.texture ? pixelBox(s.xy, view.inside) : PixelRect{};
        out.push_back(s);
    }
}

bool ShownQuad::drawsLike(const ShownQuad& o) const {
    // Comparing bytes makes identical NaN vertices equal, where == would call them changed each
    // frame. A 0 against a -0 counts as different, which costs only an extra redraw.
    return texture == o.texture && std::memcmp(xy, o.xy, sizeof xy) == 0 &&
           std::memcmp(uv, o.uv, sizeof uv) == 0 && color.r == o.color.r && color.g == o.color.g &&
           color.b == o.color.b && color.a == o.color.a && blend == o.blend;
}

bool ShownQuad::covers(const PixelRect& area) const {
    // Corners bottom left, bottom right, top right, top left: sides along the axes.
    const bool upright =
        xy[0].x == xy[3].x && xy[1].x == xy[2].x && xy[0].y == xy[1].y && xy[2].y == xy[3].y;
    // The min and max allow for mirrored quads, whose left and right or top and bottom corners are
    // swapped.
    return upright && std::min(xy[0].x, xy[1].x) <= float(area.x0) &&
           std::max(xy[0].x, xy[1].x) >= float(area.x1) &&
           std::min(xy[0].y, xy[3].y) <= float(area.y0) &&
           std::max(xy[0].y, xy[3].y) >= float(area.y1);
}

PixelRect pixelBox(const Vec2 (&xy)[4], const PixelRect& inside) {
    float minX = xy[0].x, maxX = xy[0].x, minY = xy[0].y, maxY = xy[0].y;
    for (const Vec2& p : xy) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return inside;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Clamped as floats first, so that far-off quads convert to int safely.
    auto clampX = [&](float v) {
        // The clamp reaches one pixel beyond `inside` to cancel the margin added below: a quad far
        // to the right starts at x1 + 1 - 1 = x1 and so ends up empty after the intersection.
        return int(std::clamp(v, float(inside.x0 - 1), float(inside.x1 + 1)));
    };
    auto clampY = [&](float v) {
        return int(std::clamp(v, float(inside.y0 - 1), float(inside.y1 + 1)));
    };
    // A quad from x = 10.2 to 19.5 gives 9 to 21 before clipping.
    const PixelRect box{clampX(std::floor(minX)) - 1, clampY(std::floor(minY)) - 1,
                        clampX(std::ceil(maxX)) + 1, clampY(std::ceil(maxY)) + 1};
    const PixelRect clipped = box.intersect(inside);
    return clipped.empty() ? PixelRect{} : clipped;
}

void ChangedArea::removeAt(int i) {
    // The last rectangle fills the gap, so the order is not kept and indices found earlier no
    // longer hold.
    rects_[size_t(i)] = rects_[size_t(count_ - 1)];
    --count_;
}

void ChangedArea::add(PixelRect r) {
    if (r.empty()) {
        return;
    }
    // Each turn without a return takes one rectangle out, so the loop ends after at most count_
    // merges.
    for (;;) {
        int merged = -1;
        for (int i = 0; i < count_ && merged < 0; ++i) {
            if (growth(rects_[size_t(i)], r) <= kMergeSlack) {
                merged = i;
            }
        }
        // With no cheap merge and no free slot, the rectangle that grows least is taken whatever
        // it costs, which keeps count_ within kMaxRects.
        if (merged < 0 && count_ == kMaxRects) {
            merged = 0;
            for (int i = 1; i < count_; ++i) {
                if (growth(rects_[size_t(i)], r) < growth(rects_[size_t(merged)], r)) {
                    merged = i;
                }
            }
        }
        if (merged < 0) {
            rects_[size_t(count_++)] = r;
            return;
        }
        // The union may now reach others: take it out and add it again.
        r = r.unite(rects_[size_t(merged)]);
        removeAt(merged);
    }
}

int64_t ChangedArea::area() const {
    int64_t sum = 0;
    // Rectangles that cross may stay apart when their union is costly, so shared pixels count
    // twice and the sum is an upper bound.
    for (const PixelRect& r : *this) {
        sum += r.area();
    }
    return sum;
}

void addChanges(const std::vector<ShownQuad>& shown, const std::vector<ShownQuad>& next,
                ChangedArea& changed) {
    if (shown.size() == next.size()) {
        for (size_t i = 0; i < next.size(); ++i) {
            if (!shown[i].drawsLike(next[i])) {
                changed.add(shown[i].box);
                changed.add(next[i].box);
            }
        }
        return;
    }
    // Quads came or went: what is equal at both ends stays, everything between changed.
    const size_t shorter = std::min(shown.size(), next.size());
    size_t head = 0;
    while (head < shorter && shown[head].drawsLike(next[head])) {
        ++head;
    }
    size_t tail = 0;
    // Limiting the tail to what the head left stops a quad from being matched twice. From A A to A
    // A A the head takes two and the tail none, so the third A is reported.
    while (tail < shorter - head &&
           shown[shown.size() - 1 - tail].drawsLike(next[next.size() - 1 - tail])) {
        ++tail;
    }
    for (size_t i = head; i < shown.size() - tail; ++i) {
        changed.add(shown[i].box);
    }
    for (size_t i = head; i < next.size() - tail; ++i) {
        changed.add(next[i].box);
    }
}

}  // namespace mx
