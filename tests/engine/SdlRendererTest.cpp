// The SDL renderer offscreen: frames drawn, read back as PNG screenshots and checked
// pixel by pixel (placement with y up, rotation, texture orientation, blending).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "tests/support/TempDir.h"

namespace mx {
namespace {

TexturePtr makeTexture(int w, int h, std::vector<uint8_t> rgba, bool opaque = false) {
    auto t = std::make_shared<Texture>();
    t->image.opaque = opaque;
    t->id = Texture::nextId();
    t->name = "test";
    t->image.width = w;
    t->image.height = h;
    t->image.rgba = std::move(rgba);
    return t;
}

TexturePtr white() {
    return makeTexture(1, 1, {255, 255, 255, 255});
}

// An axis-aligned quad from (x, y) to (x + w, y + h) in screen space (y up).
DrawQuad rect(const TexturePtr& tex, float x, float y, float w, float h, Color4B color,
              BlendMode blend = BlendMode::Alpha) {
    DrawQuad q;
    q.texture = tex;
    q.corners[0] = {x, y};
    q.corners[1] = {x + w, y};
    q.corners[2] = {x + w, y + h};
    q.corners[3] = {x, y + h};
    q.color = color;
    q.blend = blend;
    return q;
}

// A square of side `side` centred at `c`, turned `degrees` clockwise.
DrawQuad turnedSquare(const TexturePtr& tex, Vec2 c, float side, float degrees, Color4B color) {
    DrawQuad q = rect(tex, -side / 2, -side / 2, side, side, color);
    const float r = -degrees * 3.14159265f / 180;  // clockwise in a y-up space
    for (Vec2& p : q.corners) {
        p = {c.x + p.x * std::cos(r) - p.y * std::sin(r),
             c.y + p.x * std::sin(r) + p.y * std::cos(r)};
    }
    return q;
}

class SdlRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        renderer = SdlRenderer::offscreen({200, 100}, error);
        if (!renderer) {
            GTEST_SKIP() << "no SDL renderer here: " << error;
        }
        frame.surface = {200, 100};
        frame.clearColor = {0, 0, 255};
    }

    // Screenshot of `frame`, decoded again.
    Image shoot() {
        std::string error;
        const std::string path = dir.file("shot.png");
        EXPECT_TRUE(renderer->screenshot(frame, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        auto img = makePngCodec()->decode(bytes, ImageLimits{}, error);
        EXPECT_TRUE(img) << error;
        return img ? *img : Image{};
    }

    testing::TempDir dir;
    std::unique_ptr<SdlRenderer> renderer;
    RenderList frame;
};

// Pixel (x, y) in view coordinates (top left) of a screenshot.
struct Rgb {
    int r, g, b;
};
Rgb at(const Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

#define EXPECT_RGB_NEAR(img, x, y, R, G, B)                     \
    do {                                                        \
        Rgb px_ = at(img, x, y);                                \
        EXPECT_NEAR(px_.r, R, 3) << "at " << (x) << "," << (y); \
        EXPECT_NEAR(px_.g, G, 3) << "at " << (x) << "," << (y); \
        EXPECT_NEAR(px_.b, B, 3) << "at " << (x) << "," << (y); \
    } while (0)

TEST_F(SdlRendererTest, QuadsLandWhereScreenSpaceSaysWithYUp) {
    auto tex = white();
    frame.add(rect(tex, 20, 10, 40, 30, {255, 0, 0, 255}));             // lower left
    frame.add(turnedSquare(tex, {150, 50}, 40, 45, {0, 255, 0, 255}));  // a diamond
    Image img = shoot();
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 100);
    // Screen y 10..40 is view y 60..90.
    EXPECT_RGB_NEAR(img, 40, 75, 255, 0, 0);
    EXPECT_RGB_NEAR(img, 40, 25, 0, 0, 255);
    EXPECT_RGB_NEAR(img, 15, 75, 0, 0, 255);
    // The diamond reaches 28 px along the axes but not the unturned square's corners.
    EXPECT_RGB_NEAR(img, 150, 50, 0, 255, 0);
    EXPECT_RGB_NEAR(img, 150 + 25, 50, 0, 255, 0);
    EXPECT_RGB_NEAR(img, 150, 50 - 25, 0, 255, 0);
    EXPECT_RGB_NEAR(img, 150 + 18, 50 + 18, 0, 0, 255);
    EXPECT_RGB_NEAR(img, 150 - 18, 50 - 18, 0, 0, 255);
}

TEST_F(SdlRendererTest, PicturesKeepTheirTopRowAtTheTop) {
    // 2 x 2: red, green on the top row; blue, white below.
    auto tex =
        makeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    frame.clearColor = {0, 0, 0};
    frame.add(rect(tex, 100, 20, 40, 40, {255, 255, 255, 255}));
    Image img = shoot();
    // The quad covers view x 100..140, y 40..80; near its corners filtering adds nothing.
    EXPECT_RGB_NEAR(img, 104, 44, 255, 0, 0);
    EXPECT_RGB_NEAR(img, 136, 44, 0, 255, 0);
    EXPECT_RGB_NEAR(img, 104, 76, 0, 0, 255);
    EXPECT_RGB_NEAR(img, 136, 76, 255, 255, 255);
}

TEST_F(SdlRendererTest, TintOpacityAndBlendModesMix) {
    auto tex = white();
    auto halfRed = makeTexture(1, 1, {255, 0, 0, 128});
    frame.add(rect(tex, 0, 0, 50, 100, {255, 255, 255, 128}));                    // half white
    frame.add(rect(tex, 50, 0, 50, 100, {255, 0, 0, 255}, BlendMode::Additive));  // red + blue
    frame.add(rect(tex, 100, 0, 50, 100, {255, 255, 0, 255}));                    // yellow tint
    frame.add(rect(halfRed, 150, 0, 50, 100, {255, 255, 255, 255}));              // texture alpha
    Image img = shoot();
    EXPECT_RGB_NEAR(img, 25, 50, 128, 128, 255);
    EXPECT_RGB_NEAR(img, 75, 50, 255, 0, 255);
    EXPECT_RGB_NEAR(img, 125, 50, 255, 255, 0);
    EXPECT_RGB_NEAR(img, 175, 50, 128, 0, 127);
}

TEST_F(SdlRendererTest, AFrameDimmedLooksLikeBlackLaidOverIt) {
    auto tex = white();
    auto halfRed = makeTexture(1, 1, {255, 0, 0, 128});
    frame.add(rect(tex, 0, 0, 60, 100, {255, 255, 255, 128}));
    frame.add(rect(tex, 60, 0, 40, 100, {255, 0, 0, 255}, BlendMode::Additive));  // no saturation
    frame.add(rect(tex, 100, 0, 50, 100, {90, 200, 30, 255}));
    frame.add(rect(halfRed, 120, 0, 80, 100, {255, 255, 255, 255}));
    for (int cover : {1, 100, 200, 254, 255}) {
        RenderList covered = frame;
        covered.add(rect(tex, 0, 0, 200, 100, {0, 0, 0, uint8_t(cover)}));
        std::swap(frame, covered);
        const Image expected = shoot();
        std::swap(frame, covered);
        RenderList dimmed = frame;
        dimmed.dim(255 - cover);
        std::swap(frame, dimmed);
        const Image got = shoot();
        std::swap(frame, dimmed);
        ASSERT_EQ(got.rgba.size(), expected.rgba.size());
        int worst = 0;
        for (size_t i = 0; i < got.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(int(got.rgba[i]) - int(expected.rgba[i])));
        }
        EXPECT_LE(worst, 2) << "cover " << cover;
    }
}

TEST_F(SdlRendererTest, LaterQuadsDrawOverEarlierOnesAcrossTextures) {
    auto a = white();
    auto b = makeTexture(1, 1, {0, 255, 0, 255});
    frame.add(rect(a, 0, 0, 100, 100, {255, 0, 0, 255}));
    frame.add(rect(b, 50, 0, 100, 100, {255, 255, 255, 255}));
    frame.add(rect(a, 100, 0, 100, 100, {255, 255, 255, 255}));
    Image img = shoot();
    EXPECT_RGB_NEAR(img, 25, 50, 255, 0, 0);
    EXPECT_RGB_NEAR(img, 75, 50, 0, 255, 0);
    EXPECT_RGB_NEAR(img, 150, 50, 255, 255, 255);
}

TEST_F(SdlRendererTest, TheScreenshotFollowsTheFramesSurfaceSize) {
    auto tex = white();
    frame.add(rect(tex, 10, 10, 10, 10, {255, 0, 0, 255}));
    EXPECT_EQ(shoot().width, 200);
    frame.surface = {120, 160};
    frame.quads.clear();
    frame.add(rect(tex, 0, 150, 10, 10, {255, 0, 0, 255}));  // the top-left corner
    Image img = shoot();
    ASSERT_EQ(img.width, 120);
    ASSERT_EQ(img.height, 160);
    EXPECT_RGB_NEAR(img, 5, 5, 255, 0, 0);
    EXPECT_RGB_NEAR(img, 5, 155, 0, 0, 255);
}

TEST_F(SdlRendererTest, UploadedTexturesAreReleasedOnceTheirPictureIsGone) {
    auto keep = white();
    auto gone = white();
    frame.add(rect(keep, 0, 0, 10, 10, {255, 255, 255, 255}));
    frame.add(rect(gone, 10, 0, 10, 10, {255, 255, 255, 255}));
    renderer->present(frame);
    EXPECT_EQ(renderer->cachedTextureCount(), 2u);
    frame.quads.pop_back();
    gone.reset();
    for (int i = 0; i < 60; ++i) {
        renderer->present(frame);
    }
    EXPECT_EQ(renderer->cachedTextureCount(), 1u);
}

// A picture too large for one texture is held in bands of rows; drawn whole, or a
// slice of it magnified across a band's edge, it shows what one texture would: every
// row in its place and filtering that runs on smoothly over the edge.
TEST_F(SdlRendererTest, ATallPictureIsDrawnWholeAndSmoothAcrossItsBands) {
    constexpr int kW = 200, kH = 1200;
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t(std::clamp((y - 200) * 4, 0, 255));  // steep over rows 200..263
            p[1] = y < kH / 2 ? 255 : 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
    auto tall = makeTexture(kW, kH, std::move(rgba));
    frame.clearColor = {0, 0, 255};

    frame.add(rect(tall, 0, 0, 200, 100, {255, 255, 255, 255}));
    Image whole = shoot();
    EXPECT_RGB_NEAR(whole, 100, 2, 0, 255, 0);  // the top row at the top
    EXPECT_RGB_NEAR(whole, 100, 40, 255, 255, 0);
    EXPECT_RGB_NEAR(whole, 100, 60, 255, 0, 0);
    EXPECT_RGB_NEAR(whole, 100, 98, 255, 0, 0);

    // Rows 230..260 over the frame's 100 rows: a band's edge lies in between.
    frame.quads.clear();
    DrawQuad slice = rect(tall, 0, 0, 200, 100, {255, 255, 255, 255});
    slice.v0 = 260.0f / kH;  // the bottom edge
    slice.v1 = 230.0f / kH;  // the top edge
    frame.add(slice);
    Image magnified = shoot();
    for (int y = 0; y < 100; ++y) {
        const float row = 230 + (y + 0.5f) * 0.3f - 0.5f;  // between texel centres
        EXPECT_NEAR(at(magnified, 100, y).r, (row - 200) * 4, 2.5) << "view row " << y;
        EXPECT_EQ(at(magnified, 100, y).b, 0) << "nothing left uncovered, view row " << y;
    }
}

// A frame drawn again only where it changed looks, pixel for pixel, like the frame drawn
// whole, as a sprite moves over opaque pictures: one that hides the changed area (a
// tall one, held in bands), one that hides part of it, and a turned one whose corners
// leave the area's own corners showing.
TEST_F(SdlRendererTest, AFrameDrawnInPartMatchesTheWholeOneOverOpaquePictures) {
    std::string error;
    std::unique_ptr<SdlRenderer> inPart = SdlRenderer::offscreen({200, 100}, error);
    ASSERT_TRUE(inPart) << error;
    inPart->setKeptFrame(SdlRenderer::KeptFrame::Auto);
    constexpr int kW = 64, kH = 1600;
    std::vector<uint8_t> stripes(size_t(kW) * kH * 4);
    for (size_t p = 0; p < stripes.size() / 4; ++p) {
        const int row = int(p / kW);
        stripes[p * 4 + 0] = uint8_t(row * 7);
        stripes[p * 4 + 1] = uint8_t(255 - row / 7);
        stripes[p * 4 + 2] = uint8_t(row % 2 * 200);
        stripes[p * 4 + 3] = 255;
    }
    auto tall = makeTexture(kW, kH, std::move(stripes), true);
    auto red = makeTexture(2, 2, std::vector<uint8_t>(16, 255), true);
    frame.add(rect(tall, 110, 0, 60, 100, {255, 255, 255, 255}));
    frame.add(rect(red, 30, 30, 30, 30, {255, 0, 0, 255}));
    frame.add(turnedSquare(red, {75, 50}, 40, 45, {0, 255, 0, 255}));
    frame.add(rect(white(), 0, 0, 6, 6, {255, 255, 255, 128}));
    const Vec2 moves[] = {{130, 40}, {131, 47}, {133, 61}, {50, 50}, {57, 56},
                          {72, 48},  {73, 50},  {50, 70},  {51, 71}};
    Image shown, expected;
    for (const Vec2& to : moves) {
        frame.quads.back() = rect(white(), to.x, to.y, 6, 6, {255, 255, 255, 128});
        ASSERT_TRUE(inPart->capture(frame, shown, error)) << error;
        ASSERT_TRUE(renderer->capture(frame, expected, error)) << error;
        ASSERT_EQ(shown.rgba, expected.rgba) << "the sprite at " << to.x << "," << to.y;
    }
    EXPECT_EQ(inPart->framesDrawnInPart(), std::size(moves) - 1);
}

TEST_F(SdlRendererTest, AScreenshotToAnUnwritablePathFails) {
    std::string error;
    EXPECT_FALSE(renderer->screenshot(frame, dir.file("missing/dir/shot.png"), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace mx

namespace mx {
namespace {

// A window's renderer does not draw again a frame that would draw what is shown; a
// frame that changes a little is drawn only where it changed; once the window was
// shown again, uncovered or resized, or the driver lost its drawing targets, the next
// frame is drawn whole, while focus and the pointer coming and going change nothing.
TEST(SdlWindowRendererTest, FramesAreDrawnAgainOnlyWhereAndWhenTheyMustBe) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no SDL video here: " << SDL_GetError();
    }
    SDL_Window* window =
        SDL_CreateWindow("Molarix", 0, 0, 200, 100, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::string error;
    for (auto where : {SdlRenderer::KeptFrame::Auto, SdlRenderer::KeptFrame::InTexture}) {
        std::unique_ptr<SdlRenderer> r = SdlRenderer::forWindow(window, error);
        ASSERT_TRUE(r) << error;
        r->setKeptFrame(where);
        RenderList frame;
        frame.surface = {200, 100};
        frame.quads.push_back(rect(white(), 10, 10, 50, 50, {255, 0, 0, 255}));
        frame.quads.push_back(rect(white(), 150, 10, 20, 20, {0, 0, 255, 255}));
        r->present(frame);
        r->present(frame);
        EXPECT_EQ(r->framesSkipped(), 1u);
        EXPECT_EQ(r->readPixel(20, 80).r, 255) << "what is shown stays";

        frame.quads[0].color = {0, 255, 0, 255};
        r->present(frame);
        EXPECT_EQ(r->framesDrawnInPart(), 1u) << "a changed quad is drawn where it is";
        EXPECT_EQ(r->readPixel(20, 80).g, 255);
        EXPECT_EQ(r->readPixel(160, 80).b, 255) << "the quad that stayed is still shown";

        struct Case {
            Uint32 type;
            Uint8 windowEvent;
            bool drawnWhole;
        };
        for (const Case& c : {Case{SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, true},
                              Case{SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, true},
                              Case{SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, true},
                              Case{SDL_RENDER_TARGETS_RESET, 0, true},
                              Case{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, false},
                              Case{SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER, false}}) {
            SDL_Event e{};
            e.type = c.type;
            e.window.windowID = SDL_GetWindowID(window);
            e.window.event = c.windowEvent;
            SDL_PushEvent(&e);
            const size_t whole = r->framesDrawnWhole(), skipped = r->framesSkipped();
            r->present(frame);
            EXPECT_EQ(r->framesDrawnWhole() - whole, c.drawnWhole ? 1u : 0u)
                << "event " << c.type << "/" << int(c.windowEvent);
            EXPECT_EQ(r->framesSkipped() - skipped, c.drawnWhole ? 0u : 1u);
            EXPECT_EQ(r->readPixel(20, 80).g, 255);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace mx
