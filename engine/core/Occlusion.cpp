#include "engine/core/Occlusion.h"

#include <algorithm>
#include <cmath>

namespace mx {
namespace {

constexpr size_t kMostParts = 256;  // per quad: past this, the rest is drawn as it is
constexpr float kSame = 1e-3f;

// Hands `keep` the parts of box `b` that box `o` leaves uncovered: below and above it
// whole, beside it in its band. False, with nothing handed, when they do not meet.
template <typename Box, typename Keep>
bool keepAround(const Box& b, const Box& o, Keep keep) {
    if (o.x0 >= b.x1 || o.x1 <= b.x0 || o.y0 >= b.y1 || o.y1 <= b.y0) {
        return false;
    }
    const float y0 = std::max(b.y0, o.y0), y1 = std::min(b.y1, o.y1);
    const Box parts[4] = {{b.x0, b.y0, b.x1, y0},
                          {b.x0, y1, b.x1, b.y1},
                          {b.x0, y0, std::min(b.x1, o.x0), y1},
                          {std::max(b.x0, o.x1), y0, b.x1, y1}};
    for (const Box& part : parts) {
        if (part.x1 > part.x0 && part.y1 > part.y0) {
            keep(part);
        }
    }
    return true;
}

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
            if (!keepAround(b, o, [&](const Box& part) { leftNext_.push_back(part); })) {
                leftNext_.push_back(b);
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
                const Vec2* c = w.corners;
                auto s = [&](float x) { return (x - c[0].x) / (c[1].x - c[0].x); };
                auto t = [&](float y) { return (y - c[0].y) / (c[3].y - c[0].y); };
                auto keep = [&](const Box& part) {
                    next_.push_back(w.part(s(part.x0), s(part.x1), t(part.y0), t(part.y1)));
                };
                if (!keepAround(boxOf(w), o, keep)) {
                    next_.push_back(w);
                }
            }
            work_.swap(next_);
        }
        kept.insert(kept.end(), work_.begin(), work_.end());
    }
    pieces.swap(kept);
}

}  // namespace mx
