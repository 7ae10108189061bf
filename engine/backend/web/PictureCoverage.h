// PictureCoverage: which parts of a picture have anything to show. The picture is cut
// into square cells; a cell is empty when it and the texels just around it are fully
// transparent. A quad is then drawn as the runs of non-empty cells of each row of
// cells: the same pixels (a fully transparent texel blends to nothing, and a sample
// inside a cell reads no texel farther than one beyond it), for much less work where
// the drawing is done on the CPU, as a browser without a graphics card does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RenderList.h"

namespace mx {

// A part of a quad: its corners in the quad's order (the texture coordinates' corners
// (u0, v0), (u1, v0), (u1, v1), (u0, v1)) and its texture coordinates.
struct QuadPiece {
    Vec2 corners[4];
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class PictureCoverage {
  public:
    static constexpr int kCell = 32;  // texels

    // Starts the map of a picture of `width` x `height`, with nothing seen yet.
    void begin(int width, int height);
    // Takes in `rows` rows of RGBA pixels from row `firstRow` on (rows top to bottom).
    void addRows(const uint8_t* rgba, int firstRow, int rows);
    // True when the whole picture must be drawn (no cell is empty, or no map).
    bool whole() const { return emptyCells_ == 0; }

    // Appends the parts of `quad` (drawn with this picture) that show anything to `out`:
    // the quad itself when nothing of it is empty.
    void pieces(const DrawQuad& quad, std::vector<QuadPiece>& out) const;

  private:
    bool filled(int column, int row) const { return filled_[size_t(row) * columns_ + column] != 0; }

    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    size_t emptyCells_ = 0;
    std::vector<uint8_t> filled_;    // per cell: 1 when something shows in or next to it
    std::vector<uint8_t> rowCells_;  // scratch: one row's cells
};

}  // namespace mx
