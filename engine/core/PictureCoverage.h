// PictureCoverage: which parts of a picture show anything, and which hide what is
// below them. The picture is cut into square cells; a cell is empty when it and the
// texels just around it are fully transparent, and opaque when they are all fully
// opaque (a sample inside a cell reads no texel farther than one beyond it). A quad is
// drawn as the runs of non-empty cells of each row of cells: the same pixels (a fully
// transparent texel blends to nothing) for much less work where the drawing is done on
// the CPU, as a browser without a graphics card does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RenderList.h"
#include "engine/core/Texture.h"

namespace mx {

// A part of a quad: its corners in the quad's order (the texture coordinates' corners
// (u0, v0), (u1, v0), (u1, v1), (u0, v1)) and its texture coordinates.
struct QuadPiece {
    Vec2 corners[4];
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;

    static QuadPiece of(const DrawQuad& quad);
    // The part between the fractions s0..s1 of the way from (u0) to (u1) and t0..t1 of
    // the way from (v0) to (v1).
    QuadPiece part(float s0, float s1, float t0, float t1) const;
};

class PictureCoverage {
  public:
    static constexpr int kCell = 32;  // texels

    // Whether a map of `image` can save anything: it has transparent texels and is
    // more than a couple of cells wide.
    static bool worthMapping(const Image& image) {
        return !image.opaque && image.width > kCell * 2;
    }
    // Starts the map of a picture of `width` x `height`, with nothing seen yet.
    void begin(int width, int height);
    // Takes in `rows` rows of RGBA pixels from row `firstRow` on (rows top to bottom).
    void addRows(const uint8_t* rgba, int firstRow, int rows);
    // True when the whole picture must be drawn (no cell is empty, or no map).
    bool whole() const { return emptyCells_ == 0; }

    // Appends the parts of `quad` (drawn with this picture) that show anything to `out`:
    // the quad itself when nothing of it is empty.
    void pieces(const DrawQuad& quad, std::vector<QuadPiece>& out) const;
    // Appends the parts of `quad` that are fully opaque (none without a map).
    void opaqueParts(const DrawQuad& quad, std::vector<QuadPiece>& out) const;

  private:
    enum Cell : uint8_t { kShows = 1, kSeeThrough = 2 };
    bool has(int column, int row, Cell what) const {
        return (cells_[size_t(row) * columns_ + column] & what) != 0;
    }
    // Appends the runs of cells of `quad` for which `take` holds.
    template <typename Take>
    void runs(const DrawQuad& quad, Take take, std::vector<QuadPiece>& out) const;

    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    size_t emptyCells_ = 0;
    std::vector<uint8_t> cells_;     // per cell: kShows, kSeeThrough, in or next to it
    std::vector<uint8_t> rowCells_;  // scratch: one row's cells
};

}  // namespace mx
