/*
 * Marks which square cells of a picture hold visible texels, then cuts a textured quad down to
 * those cells. begin() has to come first, because it sizes the grid that addRows() fills, and the
 * pixels may arrive in several bands. pieces() reads that grid, so a cell whose rows have not been
 * added yet is left out as empty. Both later steps share the count of empty cells and take a short
 * way out once it is zero.
 */
#include "engine/backend/web/PictureCoverage.h"

#include <algorithm>
#include <cmath>

namespace mx {

void PictureCoverage::begin(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Rounds up so that a partial cell at the edge counts: 70 texels give (70 + 31) / 32 = 3
    // columns.
    columns_ = (width_ + kCell - 1) / kCell;
    rows_ = (height_ + kCell - 1) / kCell;
    filled_.assign(size_t(columns_) * rows_, 0);
    rowCells_.assign(size_t(columns_), 0);
    emptyCells_ = filled_.size();
}

void PictureCoverage::addRows(const uint8_t* rgba, int firstRow, int rows) {
    if (emptyCells_ == 0) {
        return;
    }
    for (int y = std::max(0, firstRow); y < std::min(height_, firstRow + rows); ++y) {
        // The cells this row shows in, each widened by a texel either side.
        std::fill(rowCells_.begin(), rowCells_.end(), 0);
        // The buffer starts at `firstRow`, not at the picture's top: with firstRow -2, picture row
        // 0 is read from the buffer's third row.
        const uint8_t* alpha = rgba + size_t(y - firstRow) * width_ * 4 + 3;
        bool any = false;
        for (int x = 0; x < width_; ++x) {
            if (alpha[size_t(x) * 4] == 0) {
                continue;
            }
            any = true;
            const int cell = x / kCell;
            rowCells_[size_t(cell)] = 1;
            // A texel on a cell's border also marks the neighbour: x = 32 marks cells 1 and 0, x =
            // 31 marks cells 0 and 1.
            if (x % kCell == 0 && cell > 0) {
                rowCells_[size_t(cell) - 1] = 1;
            }
            if (x % kCell == kCell - 1 && cell + 1 < columns_) {
                rowCells_[size_t(cell) + 1] = 1;
            }
        }
        if (!any) {
            continue;
        }
        // ... and a texel above and below.
        const int cellRow = y / kCell;
        const int first = y % kCell == 0 && cellRow > 0 ? cellRow - 1 : cellRow;
        const int last = y % kCell == kCell - 1 && cellRow + 1 < rows_ ? cellRow + 1 : cellRow;
        for (int r = first; r <= last; ++r) {
            uint8_t* cells = &filled_[size_t(r) * columns_];
            for (int c = 0; c < columns_; ++c) {
                // Counts a cell down only on its first marking; counting it twice would bring the
                // total to zero while cells are still empty.
                if (rowCells_[size_t(c)] && !cells[c]) {
                    cells[c] = 1;
                    --emptyCells_;
                }
            }
        }
    }
}

void PictureCoverage::pieces(const DrawQuad& q, std::vector<QuadPiece>& out) const {
    const float du = q.u1 - q.u0, dv = q.v1 - q.v0;
    // A zero span in u or v would be a division by zero in at(), so such a quad goes out uncut.
    if (whole() || du == 0 || dv == 0) {
        QuadPiece all;
        std::copy(std::begin(q.corners), std::end(q.corners), all.corners);
        all.u0 = q.u0, all.v0 = q.v0, all.u1 = q.u1, all.v1 = q.v1;
        out.push_back(all);
        return;
    }
    const float uMin = std::min(q.u0, q.u1), uMax = std::max(q.u0, q.u1);
    const float vMin = std::min(q.v0, q.v1), vMax = std::max(q.v0, q.v1);
    const float w = float(width_), h = float(height_);
    auto clampCell = [](float v, int count) { return std::clamp(int(v), 0, count); };
    // With a width of 100, u from 0.25 to 0.75 covers texels 25 to 75: floor(0.78) = 0 and
    // ceil(2.34) = 3, so cells 0 to 2.
    const int c0 = clampCell(std::floor(uMin * w / kCell), columns_);
    const int c1 = clampCell(std::ceil(uMax * w / kCell), columns_);
    const int r0 = clampCell(std::floor(vMin * h / kCell), rows_);
    const int r1 = clampCell(std::ceil(vMax * h / kCell), rows_);
    // A point of the quad by its place between the texture coordinates' corners.
    auto at = [&](float u, float v) {
        // A mirrored quad has a negative `du`, so its smallest u gives s = 1 and the piece still
        // lands on the right side.
        const float s = (u - q.u0) / du, t = (v - q.v0) / dv;
        const Vec2* c = q.corners;
        return Vec2{c[0].x * (1 - s) * (1 - t) + c[1].x * s * (1 - t) + c[2].x * s * t +
                        c[3].x * (1 - s) * t,
                    c[0].y * (1 - s) * (1 - t) + c[1].y * s * (1 - t) + c[2].y * s * t +
                        c[3].y * (1 - s) * t};
    };
    for (int r = r0; r < r1; ++r) {
        const float va = std::max(vMin, float(r * kCell) / h);
        // The last row of cells ends at the picture's height, not at the full cell.
        const float vb = std::min(vMax, float(std::min((r + 1) * kCell, height_)) / h);
        if (vb <= va) {
            continue;
        }
        for (int c = c0; c < c1;) {
            if (!filled(c, r)) {
                ++c;
                continue;
            }
            // Neighbouring filled cells are joined into one piece; afterwards `c` is one past the
            // run.
            const int start = c;
            while (c < c1 && filled(c, r)) {
                ++c;
            }
            const float ua = std::max(uMin, float(start * kCell) / w);
            const float ub = std::min(uMax, float(std::min(c * kCell, width_)) / w);
            if (ub <= ua) {
                continue;
            }
            QuadPiece p;
            p.corners[0] = at(ua, va);
            p.corners[1] = at(ub, va);
            p.corners[2] = at(ub, vb);
            p.corners[3] = at(ua, vb);
            p.u0 = ua, p.v0 = va, p.u1 = ub, p.v1 = vb;
            out.push_back(p);
        }
    }
}

}  // namespace mx
