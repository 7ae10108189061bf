#include "engine/core/VisibleParts.h"

namespace mx {

DrawBlend drawBlendOf(const DrawQuad& quad) {
    if (quad.blend == BlendMode::Additive) {
        return DrawBlend::Additive;
    }
    return quad.color.a == 255 && quad.texture->image.opaque ? DrawBlend::None : DrawBlend::Alpha;
}

void VisiblePieces::start(float pixel) {
    pieces_.clear();
    occlusion_.clear(pixel);
}

DrawBlend VisiblePieces::add(const DrawQuad& quad, const PictureCoverage& coverage) {
    const DrawBlend blend = drawBlendOf(quad);
    scratch_.clear();
    coverage.pieces(quad, scratch_);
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
