#include "engine/core/VisibleParts.h"

#include <algorithm>
#include <cmath>

namespace mx {

DrawBlend drawBlendOf(const DrawQuad& quad) {
    if (quad.blend == BlendMode::Additive) {
        return DrawBlend::Additive;
    }
    return quad.color.a == 255 && quad.texture->image.opaque ? DrawBlend::None : DrawBlend::Alpha;
}

// An opaque picture (a background, mostly) has no transparent parts to leave out,
// but what lies over it may hide much of it: it is drawn as a grid of pieces that
// depends on the quad alone, so that the hidden ones can be left out whole.
void VisiblePieces::cutIntoGrid(const DrawQuad& quad, std::vector<QuadPiece>& out) {
    const QuadPiece whole = QuadPiece::of(quad);
    const float texelsAcross = std::abs(quad.u1 - quad.u0) * float(quad.texture->width());
    const float texelsUp = std::abs(quad.v1 - quad.v0) * float(quad.texture->height());
    const int columns = std::clamp(int(std::ceil(texelsAcross / kGridTexels)), 1, kMostGridCells);
    const int rows = std::clamp(int(std::ceil(texelsUp / kGridTexels)), 1, kMostGridCells);
    if (columns * rows == 1 || !Occlusion::upright(whole)) {
        out.push_back(whole);
        return;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            out.push_back(whole.part(float(c) / float(columns), float(c + 1) / float(columns),
                                     float(r) / float(rows), float(r + 1) / float(rows)));
        }
    }
}

void VisiblePieces::start(float pixel) {
    pieces_.clear();
    occlusion_.clear(pixel);
}

DrawBlend VisiblePieces::add(const DrawQuad& quad, const PictureCoverage& coverage) {
    const DrawBlend blend = drawBlendOf(quad);
    scratch_.clear();
    if (hiding_ == Hiding::WholePieces && blend == DrawBlend::None) {
        cutIntoGrid(quad, scratch_);
    } else {
        coverage.pieces(quad, scratch_);
    }
    if (hiding_ == Hiding::Cut) {
        occlusion_.clip(scratch_);
    } else {
        occlusion_.dropHidden(scratch_);
    }
    pieces_.insert(pieces_.end(), scratch_.begin(), scratch_.end());

    const QuadPiece whole = QuadPiece::of(quad);
    if (blend == DrawBlend::Additive || quad.color.a != 255 || !Occlusion::upright(whole)) {
        return blend;
    }
    scratch_.clear();
    if (blend == DrawBlend::None) {
        scratch_.push_back(whole);
    } else {
        coverage.opaqueParts(quad, scratch_);
    }
    for (const QuadPiece& p : scratch_) {
        occlusion_.add(p);
    }
    return blend;
}

}  // namespace mx
