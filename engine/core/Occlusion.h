// Occlusion: what of a frame's quads is hidden under fully opaque parts of the quads
// drawn after them, and so need not be drawn. Only quads that are not turned take
// part (their parts are rectangles on the screen). The frame is gone through from its
// last quad to its first: each quad's parts lose what the opaque parts already seen
// hide, then its own opaque parts are added. What is left out is only ever what a
// later quad paints over completely: each opaque part is taken a pixel smaller on
// every side, so that no pixel at its edges is left out.
#pragma once

#include <vector>

#include "engine/core/PictureCoverage.h"

namespace mx {

class Occlusion {
  public:
    // Forgets every opaque part; `pixel` is the size of an output pixel in the quads'
    // units.
    void clear(float pixel);
    // Whether `piece` is a rectangle on the screen (a quad that is not turned).
    static bool upright(const QuadPiece& piece);
    // Takes away from the upright pieces in `pieces` what is hidden, splitting them
    // where a part of one is hidden; the others are kept as they are.
    void clip(std::vector<QuadPiece>& pieces);
    // Takes away the upright pieces in `pieces` that the opaque parts hide whole; the
    // others are kept as they are, so that each pixel is drawn by the same triangles
    // whatever lies above.
    void dropHidden(std::vector<QuadPiece>& pieces);
    // `piece` (upright) is fully opaque and drawn above whatever is clipped from now on.
    void add(const QuadPiece& piece);

  private:
    struct Box {
        float x0, y0, x1, y1;
    };
    static Box boxOf(const QuadPiece& piece);
    bool hiddenWhole(const QuadPiece& piece);

    float pixel_ = 1;
    std::vector<Box> opaque_;  // each a pixel smaller on every side
    std::vector<Box> exact_;
    std::vector<QuadPiece> work_, next_, kept_;
    std::vector<Box> left_, leftNext_;
};

}  // namespace mx
