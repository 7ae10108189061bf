// The layout rules that place reference numbers on the window at hand.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "game/layout/Utils.h"
#include "harness/Harness.h"

namespace molarix::testing {
namespace {

struct Window {
    int w, h;
    // Otherwise the mean of the width over 728 and the adjusted height over 1024: 640x1136 counts
    // as 960 high, so (0.879 + 0.9375) / 2 gives about 0.908.
    float expectedScale;   // of makeMultiResolution; 0: the node keeps its own scale
    float adjustedHeight;  // the height the vertical rules use
};

class Layout : public ::testing::TestWithParam<Window> {
  protected:
    // The window must be up before a test body runs, since the expected lengths and scales depend
    // on its size.
    void SetUp() override { h.launch(GetParam().w, GetParam().h); }
    Harness h;
};

TEST_P(Layout, ScalesAndLengthsFollowTheWindow) {
    const Window& win = GetParam();
    auto sprite = mx::Sprite::create("logo.png");
    sprite->setScale(3.0f);  // replaced, not multiplied
    const float expected = win.expectedScale > 0 ? win.expectedScale : 3.0f;
    Utils::makeMultiResolution(sprite.get());
    EXPECT_NEAR(sprite->getScaleX(), expected, 1e-4f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), sprite->getScaleY());
    Utils::makeMultiResolution(sprite.get());  // applying it again changes nothing
    EXPECT_NEAR(sprite->getScaleX(), expected, 1e-4f);

    // The full reference width of 728 must span the window, so a length of 20 becomes about 35.2
    // on a 1280 wide window.
    EXPECT_NEAR(Utils::getWidth(728), float(win.w), 1e-3f);
    EXPECT_NEAR(Utils::getHeight(1024), win.adjustedHeight, 1e-3f);
    EXPECT_NEAR(Utils::getWidth(20), 20.0f / 728.0f * float(win.w), 1e-4f);
    // The reference point rule has no height exception.
    mx::Vec2 p = Utils::getMultiResolutionPoint(384, 512);
    // Points are measured against 768x1024 rather than 728 wide. At 640x1136 the reference centre
    // lands on (320, 568), the true middle, where the adjusted height of 960 would give 480.
    EXPECT_FLOAT_EQ(p.x, 384.0f * (float(win.w) / 768.0f));
    EXPECT_FLOAT_EQ(p.y, 512.0f * (float(win.h) / 1024.0f));
}

TEST_P(Layout, FullSizeCoversTheWindowExactly) {
    auto sprite = mx::Sprite::create("game-bg.png");
    Utils::makeFullSize(sprite.get());
    // Centring the sprite puts the box's lower left corner at the origin only if both sides match
    // the window, so each axis needs its own scale.
    sprite->setPosition(0.5f * float(GetParam().w), 0.5f * float(GetParam().h));
    mx::Rect box = sprite->getBoundingBox();
    EXPECT_NEAR(box.minX(), 0, 1e-3f);
    EXPECT_NEAR(box.minY(), 0, 1e-3f);
    EXPECT_NEAR(box.size.width, float(GetParam().w), 1e-3f);
    EXPECT_NEAR(box.size.height, float(GetParam().h), 1e-3f);
}

// Test names may hold only letters, digits and underscores and must be unique, hence the "x" and
// no window size listed twice.
std::string windowName(const ::testing::TestParamInfo<Window>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Layout,
    ::testing::Values(Window{768, 1024, (768.0f / 728 + 1.0f) / 2, 1024},
                      Window{728, 1300, 0, 1300},  // 728 wide: left as it is
                      Window{1280, 720, (1280.0f / 728 + 720.0f / 1024) / 2, 720},
                      Window{720, 1280, (720.0f / 728 + 1280.0f / 1024) / 2, 1280},
                      Window{640, 1136, (640.0f / 728 + 960.0f / 1024) / 2, 960}),
    windowName);

TEST(LayoutFullSize, APictureTheSizeOfTheWindowKeepsScaleOne) {
    Harness h;
    h.launch(768, 1306);
    auto sprite = mx::Sprite::create("game-bg.png");
    // A scale of one proves something only while the picture really has the window's size, so a
    // different picture stops the test here.
    ASSERT_EQ(sprite->getContentSize(), mx::Size(768, 1306));
    Utils::makeFullSize(sprite.get());
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f);
}

}  // namespace
}  // namespace molarix::testing
