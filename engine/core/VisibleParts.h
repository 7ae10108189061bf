// VisibleParts: what a renderer draws of a frame's quads. Going from the top quad
// down, each quad keeps the parts of its picture that show anything (PictureCoverage)
// less what fully opaque parts of the quads above it hide (Occlusion); drawn from the
// bottom up, these pieces give the frame's pixels for much less work where drawing is
// done on the CPU. A quad that is fully transparent draws nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Occlusion.h"
#include "engine/core/PictureCoverage.h"
#include "engine/core/RenderList.h"

namespace mx {

enum class DrawBlend { None, Alpha, Additive };

// An opaque picture drawn fully opaque covers what is below: it needs no blending.
DrawBlend drawBlendOf(const DrawQuad& quad);

// How hidden parts are left out: cut away (least drawn), or only pieces hidden whole
// (each pixel drawn by the same triangles whatever lies above, so that a frame
// redrawn in part matches one drawn whole to the bit).
enum class Hiding { Cut, WholePieces };

// The pieces of the frame's quads, kept over the frame.
class VisiblePieces {
  public:
    explicit VisiblePieces(Hiding hiding) : hiding_(hiding) {}
    // Starts a frame; `pixel` is the size of an output pixel in the quads' units.
    void start(float pixel);
    // Appends the pieces of `quad` that show and are not hidden by the quads added
    // before it (those above it), then counts its own opaque parts as hiding.
    DrawBlend add(const DrawQuad& quad, const PictureCoverage& coverage);
    const std::vector<QuadPiece>& pieces() const { return pieces_; }

  private:
    static constexpr float kGridTexels = 64;
    static constexpr int kMostGridCells = 32;  // across and up
    static void cutIntoGrid(const DrawQuad& quad, std::vector<QuadPiece>& out);

    Hiding hiding_;
    Occlusion occlusion_;
    std::vector<QuadPiece> pieces_, scratch_;
};

// `Record` is a renderer's own record of a picture, with its `coverage`.
template <typename Record>
class VisibleParts {
  public:
    struct Part {
        size_t index = 0;  // of the quad in the frame
        const Record* record = nullptr;
        DrawBlend blend = DrawBlend::Alpha;
        size_t first = 0, count = 0;  // its pieces
    };

    explicit VisibleParts(Hiding hiding) : pieces_(hiding) {}

    // `recordOf(quad)` gives the record of the quad's picture, ready to draw, or null
    // when the picture cannot be drawn.
    template <typename RecordOf>
    void find(const RenderList& frame, float pixel, RecordOf&& recordOf) {
        parts_.clear();
        pieces_.start(pixel);
        for (size_t n = frame.quads.size(); n-- > 0;) {
            const DrawQuad& q = frame.quads[n];
            if (!q.texture || q.color.a == 0) {
                continue;
            }
            const Record* record = recordOf(q);
            if (record == nullptr) {
                continue;
            }
            const size_t first = pieces_.pieces().size();
            const DrawBlend blend = pieces_.add(q, record->coverage);
            parts_.push_back(Part{n, record, blend, first, pieces_.pieces().size() - first});
        }
    }
    // From the top quad down.
    const std::vector<Part>& parts() const { return parts_; }
    const QuadPiece& piece(size_t i) const { return pieces_.pieces()[i]; }

  private:
    VisiblePieces pieces_;
    std::vector<Part> parts_;
};

}  // namespace mx
