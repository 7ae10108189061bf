#include "engine/core/Occlusion.h"

#include <algorithm>
#include <cmath>

namespace mx {
namespace {

constexpr size_t kMostParts = 256;  // per quad: past this, the rest is drawn as it is
constexpr float kSame = 1e-3f;

}  // namespace

void Occlusion::clear(float pixel) {
    pixel_ = pixel;
    opaque_.clear();
    exact_.clear();
}

bool Occlusion::upright(const QuadPiece& p) {
    const Vec2* c = p.corners;
    return std::abs(c[0].y - c[1].y) < kSame && std::abs(c[3].y - c[2].y) < kSame &&
           std::abs(c[0].x - c[3].x) < kSame && std::abs(c[1].x - c[2].x) < kSame &&
           std::abs(c[1].x - c[0].x) >= kSame && std::abs(c[3].y - c[0].y) >= kSame;
}

Occlusion::Box Occlusion::boxOf(const QuadPiece& p) {
    return {std::min(p.corners[0].x, p.corners[1].x), std::min(p.corners[0].y, p.corners[3].y),
            std::max(p.corners[0].x, p.corners[1].x), std::max(p.corners[0].y, p.corners[3].y)};
}

void Occlusion::add(const QuadPiece& piece) {
    Box b = boxOf(piece);
    exact_.push_back(b);
    b = {b.x0 + pixel_, b.y0 + pixel_, b.x1 - pixel_, b.y1 - pixel_};
    if (b.x1 > b.x0 && b.y1 > b.y0) {
        opaque_.push_back(b);
    }
}

bool Occlusion::hiddenWhole(const QuadPiece& piece) {
    if (!upright(piece)) {
        return false;
    }
    // What of the piece no opaque part covers, taken away part by part; hidden when
    // nothing is left.
    left_.assign(1, boxOf(piece));
    for (const Box& o : exact_) {
        leftNext_.clear();
        for (const Box& b : left_) {
            if (o.x0 >= b.x1 || o.x1 <= b.x0 || o.y0 >= b.y1 || o.y1 <= b.y0) {
                leftNext_.push_back(b);
                continue;
            }
            const float y0 = std::max(b.y0, o.y0), y1 = std::min(b.y1, o.y1);
            const Box around[4] = {{b.x0, b.y0, b.x1, y0},
                                   {b.x0, y1, b.x1, b.y1},
                                   {b.x0, y0, std::min(b.x1, o.x0), y1},
                                   {std::max(b.x0, o.x1), y0, b.x1, y1}};
            for (const Box& a : around) {
                if (a.x1 > a.x0 && a.y1 > a.y0) {
                    leftNext_.push_back(a);
                }
            }
        }
        left_.swap(leftNext_);
        if (left_.empty()) {
            return true;
        }
        if (left_.size() > kMostParts) {
            return false;
        }
    }
    return false;
}

void Occlusion::dropHidden(std::vector<QuadPiece>& pieces) {
    // A pixel is drawn by the triangles its centre lies in: every pixel of a piece that
    // opaque parts cover is painted over by them.
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [&](const QuadPiece& piece) { return hiddenWhole(piece); }),
                 pieces.end());
}

void Occlusion::clip(std::vector<QuadPiece>& pieces) {
    if (opaque_.empty()) {
        return;
    }
    std::vector<QuadPiece>& kept = kept_;
    kept.clear();
    for (const QuadPiece& piece : pieces) {
        if (!upright(piece)) {
            kept.push_back(piece);
            continue;
        }
        work_.assign(1, piece);
        for (const Box& o : opaque_) {
            if (work_.empty() || work_.size() > kMostParts) {
                break;
            }
            next_.clear();
            for (const QuadPiece& w : work_) {
                const Box b = boxOf(w);
                if (o.x0 >= b.x1 || o.x1 <= b.x0 || o.y0 >= b.y1 || o.y1 <= b.y0) {
                    next_.push_back(w);
                    continue;
                }
                // What is left of w around o: below and above it whole, beside it in
                // its band.
                const Vec2* c = w.corners;
                auto s = [&](float x) { return (x - c[0].x) / (c[1].x - c[0].x); };
                auto t = [&](float y) { return (y - c[0].y) / (c[3].y - c[0].y); };
                auto keep = [&](float x0, float y0, float x1, float y1) {
                    if (x1 > x0 && y1 > y0) {
                        next_.push_back(w.part(s(x0), s(x1), t(y0), t(y1)));
                    }
                };
                const float y0 = std::max(b.y0, o.y0), y1 = std::min(b.y1, o.y1);
                keep(b.x0, b.y0, b.x1, y0);
                keep(b.x0, y1, b.x1, b.y1);
                keep(b.x0, y0, std::min(b.x1, o.x0), y1);
                keep(std::max(b.x0, o.x1), y0, b.x1, y1);
            }
            work_.swap(next_);
        }
        kept.insert(kept.end(), work_.begin(), work_.end());
    }
    pieces.swap(kept);
}

}  // namespace mx
