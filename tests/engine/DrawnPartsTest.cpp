// The renderers draw a quad as the parts of its picture that show anything, less
// what opaque quads above it hide: drawn that way, a frame must give the same
// pixels as drawn whole, however its quads are placed, scaled, turned or flipped. A
// small software rasteriser draws both.
#include <gtest/gtest.h>

#include "engine/core/Occlusion.h"
#include "engine/core/PictureCoverage.h"
#include "engine/core/VisibleParts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mx {
namespace {

// 100 = 3 * 32 + 4 and 70 = 2 * 32 + 6, so the grid has 4 x 3 cells, the last column 4 texels wide
// and the last row 6 high.
constexpr int kW = 100, kH = 70;  // cells of 32: a partial last column and row

// A transparent picture with a blob, a lone texel on a cell's edge and a filled corner.
std::vector<uint8_t> picture() {
    // Only alpha is filled in, since the rasteriser reads nothing else; a layer's colour comes
    // from its shade.
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4, 0);
    auto set = [&](int x, int y, uint8_t a) { rgba[(size_t(y) * kW + x) * 4 + 3] = a; };
    for (int y = 10; y < 25; ++y) {
        for (int x = 40; x < 58; ++x) {
            set(x, y, 200);
        }
    }
    set(63, 40, 255);  // the last texel of its cell: the cell after it samples it too
    for (int y = 66; y < kH; ++y) {
        for (int x = 97; x < kW; ++x) {
            set(x, y, 90);
        }
    }
    return rgba;
}

// A picture opaque but for a soft rim and a transparent border.
std::vector<uint8_t> card() {
    // Two columns at the left and right and one row at the top and bottom stay clear, then comes a
    // rim one texel wide. Inside it x from 3 to 96 and y from 2 to 67 are opaque, but for the
    // hole.
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4, 0);
    for (int y = 1; y < kH - 1; ++y) {
        for (int x = 2; x < kW - 2; ++x) {
            const bool rim = y < 2 || y >= kH - 2 || x < 3 || x >= kW - 3;
            rgba[(size_t(y) * kW + x) * 4 + 3] = rim ? 128 : 255;
        }
    }
    // Texel 95 ends its cell, and a sample near that edge blends in texel 96. So the cell before
    // the hole is not opaque right up to its edge, though all of its own texels there are.
    rgba[(size_t(40) * kW + 96) * 4 + 3] = 0;  // a hole just past a cell's edge
    return rgba;
}

// Gives the alpha at a point of the picture, from 0 to 1. Texel centres lie at half coordinates,
// hence the 0.5: u = 0.5 gives x = 49.5, an even mix of texels 49 and 50.
float alphaAt(const std::vector<uint8_t>& rgba, float u, float v) {
    // Linear filtering with clamped edges, as GL samples.
    const float x = u * kW - 0.5f, y = v * kH - 0.5f;
    // Rounds down and not towards zero: u = 0 gives x = -0.5, so x0 is -1 and the clamp makes both
    // neighbours texel 0. A cast alone would give x0 = 0 and a negative weight.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto texel = [&](int tx, int ty) {
        tx = std::clamp(tx, 0, kW - 1);
        ty = std::clamp(ty, 0, kH - 1);
        return rgba[(size_t(ty) * kW + tx) * 4 + 3] / 255.0f;
    };
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// Where point p lies in the parallelogram of corners c (s along c0->c1, t along c0->c3),
// or false when outside.
bool locate(const Vec2* c, Vec2 p, float& s, float& t) {
    // Solves p - c0 = s * a + t * b by Cramer's rule. The sign of det cancels out, so mirrored and
    // turned quads work as well, but the corners must span an area. Corner 2 is not read, as the
    // shape is taken to be a parallelogram.
    const float ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
    const float bx = c[3].x - c[0].x, by = c[3].y - c[0].y;
    const float det = ax * by - ay * bx;
    const float px = p.x - c[0].x, py = p.y - c[0].y;
    s = (px * by - py * bx) / det;
    t = (ax * py - ay * px) / det;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

// The alpha each pixel centre of a 160 x 160 surface gets from the pieces.
std::vector<float> rasterise(const std::vector<QuadPiece>& pieces,
                             const std::vector<uint8_t>& rgba) {
    // Pixels that no piece covers keep alpha 0, so leaving out a transparent part gives the same
    // result as drawing it.
    std::vector<float> out(160 * 160, 0);
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 160; ++x) {
            for (const QuadPiece& piece : pieces) {
                float s = 0, t = 0;
                if (locate(piece.corners, {x + 0.5f, y + 0.5f}, s, t)) {
                    // The place within the piece picks the same share of its texture range. The
                    // first piece that holds the pixel centre wins, so a centre on an edge shared
                    // by two pieces is not drawn twice.
                    out[size_t(y) * 160 + x] = alphaAt(rgba, piece.u0 + s * (piece.u1 - piece.u0),
                                                       piece.v0 + t * (piece.v1 - piece.v0));
                    break;
                }
            }
        }
    }
    return out;
}

// The picture is borrowed, so it must outlive the layer.
struct Layer {
    std::vector<QuadPiece> pieces;
    const std::vector<uint8_t>* rgba;
    float shade;  // the layer's colour, one channel
};

// The frame's one channel at each pixel centre: each layer blended over those before.
std::vector<float> composite(const std::vector<Layer>& layers) {
    // The background of 0.5 differs from the shades the tests use, 0.1 below and 0.9 above, so a
    // part left out by mistake lets it show through and changes the pixel.
    std::vector<float> out(160 * 160, 0.5f);
    for (const Layer& layer : layers) {
        const std::vector<float> alpha = rasterise(layer.pieces, *layer.rgba);
        for (size_t i = 0; i < out.size(); ++i) {
            // Plain "over" blending: a shade of 0.9 at alpha 0.5 over 0.5 gives 0.7, and at alpha
            // 1 it gives 0.9 whatever lies below. The second case is what makes hiding possible.
            out[i] = layer.shade * alpha[i] + out[i] * (1 - alpha[i]);
        }
    }
    return out;
}

// Maps a whole picture in one band: begin sets the size, then addRows takes the first row and the
// number of rows.
PictureCoverage mapOf(const std::vector<uint8_t>& rgba) {
    PictureCoverage coverage;
    coverage.begin(kW, kH);
    coverage.addRows(rgba.data(), 0, kH);
    return coverage;
}

// Corners run from the origin across, then up, then back, with u0 to u1 along across and v0 to v1
// along up. With v from 1 to 0, as in most cases here, the picture's first row lies at the far end
// of up. Slanted vectors give a turned quad.
DrawQuad placed(Vec2 origin, Vec2 across, Vec2 up, float u0, float v0, float u1, float v1) {
    DrawQuad q;
    q.corners[0] = origin;
    q.corners[1] = {origin.x + across.x, origin.y + across.y};
    q.corners[2] = {origin.x + across.x + up.x, origin.y + across.y + up.y};
    q.corners[3] = {origin.x + up.x, origin.y + up.y};
    q.u0 = u0, q.v0 = v0, q.u1 = u1, q.v1 = v1;
    return q;
}

// Draws each quad twice, as one piece and as the parts the coverage map gives, and compares the
// two surfaces pixel by pixel.
TEST(PictureCoverage, DrawingOnlyThePartsThatShowGivesTheSamePixels) {
    const std::vector<uint8_t> rgba = picture();
    PictureCoverage coverage;
    coverage.begin(kW, kH);
    // The bands meet at row 40, inside the cells of rows 32 to 63, so what a cell holds must be
    // gathered over both calls. The second pointer is moved on to its band's own first row, 40 *
    // 100 * 4 = 16000 bytes in.
    coverage.addRows(rgba.data(), 0, 40);  // in two bands, as pictures are uploaded
    coverage.addRows(rgba.data() + size_t(40) * kW * 4, 40, kH - 40);
    ASSERT_FALSE(coverage.whole());

    // The turned case uses the two sides of a rectangle rotated by 0.5 radians, which stay at
    // right angles.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const struct {
        const char* name;
        DrawQuad quad;
    } cases[] = {
        {"as it is", placed({10, 10}, {kW, 0}, {0, kH}, 0, 1, 1, 0)},
        {"enlarged", placed({2, 5}, {150, 0}, {0, 105}, 0, 1, 1, 0)},
        {"shrunk", placed({30, 30}, {41, 0}, {0, 29}, 0, 1, 1, 0)},
        {"turned", placed({60, 5}, {kW * c, kW * s}, {-kH * s, kH * c}, 0, 1, 1, 0)},
        {"flipped", placed({10, 10}, {kW, 0}, {0, kH}, 1, 1, 0, 0)},
        {"part of the picture", placed({20, 20}, {110, 0}, {0, 60}, 0.3f, 0.8f, 0.9f, 0.1f)},
    };
    for (const auto& each : cases) {
        // The reference piece is filled in by hand, so that it owes nothing to the code under
        // test.
        std::vector<QuadPiece> whole{{}};
        std::copy(std::begin(each.quad.corners), std::end(each.quad.corners), whole[0].corners);
        whole[0].u0 = each.quad.u0, whole[0].v0 = each.quad.v0;
        whole[0].u1 = each.quad.u1, whole[0].v1 = each.quad.v1;
        std::vector<QuadPiece> parts;
        coverage.pieces(each.quad, parts);
        EXPECT_GT(parts.size(), 0u) << each.name;

        const std::vector<float> expected = rasterise(whole, rgba);
        const std::vector<float> got = rasterise(parts, rgba);
        int differing = 0, shown = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            // The tolerance takes up rounding from splitting the texture range, yet lies below 1 /
            // 255 = 0.0039, one step of alpha. The count of shown pixels keeps a blank surface
            // from passing as equal.
            differing += std::abs(expected[i] - got[i]) > 1e-3f;
            shown += expected[i] > 0;
        }
        EXPECT_GT(shown, 0) << each.name;
        EXPECT_EQ(differing, 0) << each.name;
    }
}

TEST(PictureCoverage, LeavesOutWhatIsTransparentAndDrawsOpaqueOrUnmappedPicturesWhole) {
    const std::vector<uint8_t> rgba = picture();
    PictureCoverage coverage;
    coverage.begin(kW, kH);
    coverage.addRows(rgba.data(), 0, kH);
    const DrawQuad quad = placed({0, 0}, {kW, 0}, {0, kH}, 0, 1, 1, 0);
    std::vector<QuadPiece> parts;
    coverage.pieces(quad, parts);
    float area = 0;
    for (const QuadPiece& p : parts) {
        area += (p.u1 - p.u0) * (p.v1 - p.v0);
    }
    EXPECT_LT(area, 0.6f) << "most of the picture is transparent";

    // A map on which begin was not called has no cells to choose from, so the quad comes back as a
    // single piece with its far corner still at x = 100.
    PictureCoverage none;  // never mapped: drawn as it is
    parts.clear();
    none.pieces(quad, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].corners[2].x, float(kW));

    std::vector<uint8_t> solid(size_t(kW) * kH * 4, 255);
    PictureCoverage full;
    full.begin(kW, kH);
    full.addRows(solid.data(), 0, kH);
    EXPECT_TRUE(full.whole());

    std::vector<uint8_t> clear(size_t(kW) * kH * 4, 0);
    PictureCoverage empty;
    empty.begin(kW, kH);
    empty.addRows(clear.data(), 0, kH);
    // Emptied first, so that the check sees only what this call adds.
    parts.clear();
    empty.pieces(quad, parts);
    EXPECT_TRUE(parts.empty()) << "a fully transparent picture draws nothing";
}

// Compares three versions of a lower quad beneath the card: all its pieces, the pieces clipped,
// and the pieces with the hidden ones dropped. Where the card is opaque the result is 0.9 in each
// version. Where it is clear, wrongly removing an opaque part below would turn 0.1 into the
// background's 0.5.
TEST(Occlusion, WhatAnOpaqueQuadAboveHidesIsLeftOutWithoutChangingAPixel) {
    const std::vector<uint8_t> below = picture(), above = card();
    const std::vector<uint8_t> solid(size_t(kW) * kH * 4, 255);
    const PictureCoverage belowMap = mapOf(below), aboveMap = mapOf(above), solidMap = mapOf(solid);
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const struct {
        const char* name;
        DrawQuad under, over;
        // Cases that leave this out have the mostly transparent picture below; the others have a
        // solid one, where a wrongly removed part is sure to show.
        bool overSolid = false;
    } cases[] = {
        {"over a solid picture", placed({0, 0}, {160, 0}, {0, 160}, 0, 1, 1, 0),
         placed({7, 11}, {140, 0}, {0, 98}, 0, 1, 1, 0), true},
        {"a part of it much enlarged", placed({0, 0}, {160, 0}, {0, 160}, 0, 1, 1, 0),
         placed({0, 0}, {160, 0}, {0, 160}, 0.55f, 0.75f, 0.99f, 0.2f), true},
        {"enlarged over it", placed({2, 5}, {150, 0}, {0, 105}, 0, 1, 1, 0),
         placed({10, 20}, {130, 0}, {0, 91}, 0, 1, 1, 0)},
        {"flipped, over a part", placed({10, 10}, {kW, 0}, {0, kH}, 1, 1, 0, 0),
         placed({40, 30}, {90, 0}, {0, 63}, 0, 0, 1, 1)},
        {"over a turned quad", placed({60, 5}, {kW * c, kW * s}, {-kH * s, kH * c}, 0, 1, 1, 0),
         placed({5, 5}, {150, 0}, {0, 105}, 0, 1, 1, 0)},
    };
    for (const auto& each : cases) {
        const std::vector<uint8_t>& base = each.overSolid ? solid : below;
        std::vector<QuadPiece> under, over;
        (each.overSolid ? solidMap : belowMap).pieces(each.under, under);
        aboveMap.pieces(each.over, over);
        const std::vector<float> expected = composite({{under, &base, 0.1f}, {over, &above, 0.9f}});

        Occlusion occlusion;
        occlusion.clear(1.0f);
        std::vector<QuadPiece> opaque;
        // Only the card's opaque parts go into the occlusion. Its soft rim lets what is below
        // through, so it must hide nothing.
        aboveMap.opaqueParts(each.over, opaque);
        ASSERT_FALSE(opaque.empty()) << each.name;
        for (const QuadPiece& p : opaque) {
            occlusion.add(p);
        }
        auto differing = [&](const std::vector<QuadPiece>& drawn) {
            const std::vector<float> got = composite({{drawn, &base, 0.1f}, {over, &above, 0.9f}});
            int n = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                n += std::abs(expected[i] - got[i]) > 1e-3f;
            }
            return n;
        };
        // Both clip and dropHidden change the list they are given, so each gets its own copy of
        // the full pieces.
        std::vector<QuadPiece> clipped = under;
        occlusion.clip(clipped);
        EXPECT_EQ(differing(clipped), 0) << each.name;

        // Leaving out only pieces hidden whole keeps every other piece exactly as it was.
        std::vector<QuadPiece> kept = under;
        occlusion.dropHidden(kept);
        EXPECT_EQ(differing(kept), 0) << each.name;
        for (const QuadPiece& p : kept) {
            // Compares bytes, so a piece that was trimmed or worked out anew fails even if it
            // would draw the same.
            EXPECT_TRUE(std::any_of(under.begin(), under.end(), [&](const QuadPiece& u) {
                return std::memcmp(&u, &p, sizeof p) == 0;
            })) << each.name;
        }
    }

    // Something is left out where the card lies over the picture.
    std::vector<QuadPiece> under, opaque;
    const DrawQuad quad = placed({2, 5}, {150, 0}, {0, 105}, 0, 1, 1, 0);
    belowMap.pieces(quad, under);
    aboveMap.opaqueParts(placed({10, 20}, {130, 0}, {0, 91}, 0, 1, 1, 0), opaque);
    Occlusion occlusion;
    occlusion.clear(1.0f);
    for (const QuadPiece& p : opaque) {
        occlusion.add(p);
    }
    auto area = [](const std::vector<QuadPiece>& pieces) {
        float sum = 0;
        for (const QuadPiece& p : pieces) {
            // The absolute value is needed because v falls from v0 to v1 in these quads, which
            // would make the product negative. The sum is a share of the picture, not of the
            // screen.
            sum += std::abs((p.u1 - p.u0) * (p.v1 - p.v0));
        }
        return sum;
    };
    // Taken before clip, which changes the list in place. At least a fifth of the drawn area must
    // go.
    const float before = area(under);
    occlusion.clip(under);
    EXPECT_LT(area(under), before * 0.8f);

    // Under an opaque picture in the same place, every piece is hidden whole.
    std::vector<QuadPiece> hidden;
    const DrawQuad same = placed({10, 20}, {130, 0}, {0, 91}, 0, 1, 1, 0);
    belowMap.pieces(same, hidden);
    ASSERT_FALSE(hidden.empty());
    Occlusion cover;
    cover.clear(1.0f);
    // Here the quad's whole area counts as opaque, with no map asked, and the picture's pieces all
    // lie within it.
    cover.add(QuadPiece::of(same));
    cover.dropHidden(hidden);
    EXPECT_TRUE(hidden.empty());
}

// First collects the solid picture's pieces with nothing above it, then again with the card added
// first. The second list must be shorter, hold only pieces of the first, byte for byte, and still
// give the same pixels.
TEST(VisibleParts, AnOpaquePictureLosesOnlyWholeCellsOfItsOwnGridWhereOpaqueOnesAboveHideIt) {
    // Takes the pixels by value and moves them into the texture, so the test's own vectors stay
    // whole for the rasteriser.
    auto texture = [](int w, int h, std::vector<uint8_t> rgba, bool opaque) {
        auto t = std::make_shared<Texture>();
        t->image.width = w;
        t->image.height = h;
        t->image.rgba = std::move(rgba);
        t->image.opaque = opaque;
        return t;
    };
    const std::vector<uint8_t> above = card();
    const std::vector<uint8_t> solid(size_t(320) * 320 * 4, 255);  // a 5 x 5 grid of 64
    DrawQuad over = placed({7, 11}, {140, 0}, {0, 98}, 0, 1, 1, 0);
    over.texture = texture(kW, kH, above, false);
    DrawQuad under = placed({0, 0}, {160, 0}, {0, 160}, 0, 1, 1, 0);
    under.texture = texture(320, 320, solid, true);
    const PictureCoverage cardMap = mapOf(above), none;

    VisiblePieces alone(Hiding::WholePieces);
    alone.start(1.0f);
    // Even with nothing to hide it, the solid picture comes out in cells: 320 / 64 = 5 each way,
    // 25 in all. The map passed with it was not begun.
    alone.add(under, none);
    const std::vector<QuadPiece> grid = alone.pieces();
    ASSERT_EQ(grid.size(), 25u);

    VisiblePieces visible(Hiding::WholePieces);
    visible.start(1.0f);
    // The upper quad has to come first, because a quad can be tested only against what was added
    // before it.
    visible.add(over, cardMap);  // from the top down
    const size_t overCount = visible.pieces().size();
    visible.add(under, none);
    // Pieces are listed in the order their quads were added, so the first overCount belong to the
    // card and the rest to the solid picture.
    const std::vector<QuadPiece> overPieces(visible.pieces().begin(),
                                            visible.pieces().begin() + long(overCount));
    const std::vector<QuadPiece> kept(visible.pieces().begin() + long(overCount),
                                      visible.pieces().end());
    EXPECT_LT(kept.size(), grid.size());
    for (const QuadPiece& p : kept) {
        EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [&](const QuadPiece& g) {
            return std::memcmp(&g, &p, sizeof p) == 0;
        }));
    }
    // Layers are blended from the bottom up, the reverse of the order in which the quads were
    // added.
    const std::vector<float> expected =
        composite({{grid, &solid, 0.1f}, {overPieces, &above, 0.9f}});
    const std::vector<float> got = composite({{kept, &solid, 0.1f}, {overPieces, &above, 0.9f}});
    int differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        differing += std::abs(expected[i] - got[i]) > 1e-3f;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace mx
