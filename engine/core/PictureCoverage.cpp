/*
 * Flags the cells of a picture by the alpha of their texels and cuts quads down to the cells that
 * matter. begin() comes first, as it sizes the grid; addRows() then ORs flags into it, so batches
 * may come in any order. pieces() and opaqueParts() share runs() and differ in their cell test.
 * They should wait until the rows are all in, since a cell not yet seen counts as empty and would
 * be left out.
 */
#include "engine/core/PictureCoverage.h"

#include <algorithm>
#include <cmath>

namespace mx {

QuadPiece QuadPiece::of(const DrawQuad& q) {
    QuadPiece all;
    std::copy(std::begin(q.corners), std::end(q.corners), all.corners);
    all.u0 = q.u0, all.v0 = q.v0, all.u1 = q.u1, all.v1 = q.v1;
    return all;
}

QuadPiece QuadPiece::part(float s0, float s1, float t0, float t1) const {
    // Quads are parallelograms (an affine transform of a rectangle): a point depends on
    // s along one side and t along the other only, so the parts of an upright quad
    // share their edges exactly.
    const Vec2 c = corners[0];
    const Vec2 across = corners[1] - c, up = corners[3] - c;
    auto at = [&](float s, float t) {
        return Vec2{c.x + across.x * s + up.x * t, c.y + across.y * s + up.y * t};
    };
    QuadPiece p;
    p.corners[0] = at(s0, t0);
    p.corners[1] = at(s1, t0);
    p.corners[2] = at(s1, t1);
    p.corners[3] = at(s0, t1);
    p.u0 = u0 + (u1 - u0) * s0, p.u1 = u0 + (u1 - u0) * s1;
    p.v0 = v0 + (v1 - v0) * t0, p.v1 = v0 + (v1 - v0) * t1;
    return p;
}

void PictureCoverage::begin(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Rounds up: 70 texels make 3 columns, the last 6 texels wide. A picture of no size has no
    // cells, so whole() holds and its quads stay uncut.
    columns_ = (width_ + kCell - 1) / kCell;
    rows_ = (height_ + kCell - 1) / kCell;
    cells_.assign(size_t(columns_) * rows_, 0);
    rowCells_.assign(size_t(columns_), 0);
    emptyCells_ = cells_.size();
}

void PictureCoverage::addRows(const uint8_t* rgba, int firstRow, int rows) {
    for (int y = std::max(0, firstRow); y < std::min(height_, firstRow + rows); ++y) {
        // What this row has in each cell, each widened by a texel either side ...
        std::fill(rowCells_.begin(), rowCells_.end(), 0);
        const uint8_t* alpha = rgba + size_t(y - firstRow) * width_ * 4 + 3;
        uint8_t any = 0;
        for (int x = 0; x < width_; ++x) {
            const uint8_t a = alpha[size_t(x) * 4];
            // Alpha 0 sets only kSeeThrough, 255 only kShows, and 128 both.
            const uint8_t has = uint8_t((a != 0 ? kShows : 0) | (a != 255 ? kSeeThrough : 0));
            const int cell = x / kCell;
            rowCells_[size_t(cell)] |= has;
            // Texel 32 is the first of cell 1 and marks cell 0 too.
            if (x % kCell == 0 && cell > 0) {
                rowCells_[size_t(cell) - 1] |= has;
            }
            if (x % kCell == kCell - 1 && cell + 1 < columns_) {
                rowCells_[size_t(cell) + 1] |= has;
            }
            any |= has;
        }
        if (any == 0) {
            continue;
        }
        // ... and a texel above and below.
        const int cellRow = y / kCell;
        // Rows 31 and 32 each mark cell rows 0 and 1, where both exist.
        const int first = y % kCell == 0 && cellRow > 0 ? cellRow - 1 : cellRow;
        const int last = y % kCell == kCell - 1 && cellRow + 1 < rows_ ? cellRow + 1 : cellRow;
        for (int r = first; r <= last; ++r) {
            uint8_t* cells = &cells_[size_t(r) * columns_];
            for (int c = 0; c < columns_; ++c) {
                // Tested before the OR below, so a cell leaves the count once, however many rows
                // show something in it.
                if ((rowCells_[size_t(c)] & kShows) && !(cells[c] & kShows)) {
                    --emptyCells_;
                }
                cells[c] |= rowCells_[size_t(c)];
            }
        }
    }
}

template <typename Take>
void PictureCoverage::runs(const DrawQuad& q, Take take, std::vector<QuadPiece>& out) const {
    const float du = q.u1 - q.u0, dv = q.v1 - q.v0;
    if (du == 0 || dv == 0) {
        return;
    }
    const QuadPiece all = QuadPiece::of(q);
    const float uMin = std::min(q.u0, q.u1), uMax = std::max(q.u0, q.u1);
    const float vMin = std::min(q.v0, q.v1), vMax = std::max(q.v0, q.v1);
    const float w = float(width_), h = float(height_);
    auto clampCell = [](float v, int count) { return std::clamp(int(v), 0, count); };
    // Partly covered cells are included: u from 0.3 to 0.6 on 128 texels is 1.2 to 2.4 cells, so
    // cells 1 and 2.
    const int c0 = clampCell(std::floor(uMin * w / kCell), columns_);
    const int c1 = clampCell(std::ceil(uMax * w / kCell), columns_);
    const int r0 = clampCell(std::floor(vMin * h / kCell), rows_);
    const int r1 = clampCell(std::ceil(vMax * h / kCell), rows_);
    for (int r = r0; r < r1; ++r) {
        const float va = std::max(vMin, float(r * kCell) / h);
        const float vb = std::min(vMax, float(std::min((r + 1) * kCell, height_)) / h);
        if (vb <= va) {
            continue;
        }
        for (int c = c0; c < c1;) {
            if (!take(c, r)) {
                ++c;
                continue;
            }
            const int start = c;
            // Neighbours join into one piece: taken, taken, empty, taken gives two pieces.
            while (c < c1 && take(c, r)) {
                ++c;
            }
            const float ua = std::max(uMin, float(start * kCell) / w);
            const float ub = std::min(uMax, float(std::min(c * kCell, width_)) / w);
            if (ub > ua) {
                // Dividing by the signed du and dv handles flipped quads: with v0 = 1 and v1 = 0,
                // the range 0 to 0.25 becomes t from 1 to 0.75, the top quarter.
                out.push_back(all.part((ua - q.u0) / du, (ub - q.u0) / du, (va - q.v0) / dv,
                                       (vb - q.v0) / dv));
            }
        }
    }
}

void PictureCoverage::pieces(const DrawQuad& q, std::vector<QuadPiece>& out) const {
    // runs() gives nothing for a quad with no extent in the texture, such as one stretching a
    // single column of texels, so that quad is passed on uncut here.
    if (whole() || q.u1 == q.u0 || q.v1 == q.v0) {
        out.push_back(QuadPiece::of(q));
        return;
    }
    runs(
        q, [this](int c, int r) { return has(c, r, kShows); }, out);
}

void PictureCoverage::opaqueParts(const DrawQuad& q, std::vector<QuadPiece>& out) const {
    if (cells_.empty()) {
        return;
    }
    // kShows is needed too: a cell with no rows seen lacks kSeeThrough as well and would pass as
    // opaque.
    runs(
        q, [this](int c, int r) { return has(c, r, kShows) && !has(c, r, kSeeThrough); }, out);
}

}  // namespace mx
