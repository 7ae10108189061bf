// A window draws again only what changed since the frame it shows: on the game's real
// screens in motion, every frame it shows is the same, pixel for pixel, as the frame
// drawn whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/backend/sdl/SdlRenderer.h"
#include "harness/Harness.h"
#include "hosts/desktop/Autoplay.h"

namespace molarix::testing {
namespace {

constexpr int kWidth = 300, kHeight = 400;

// Where two frames of one size differ: how many pixels, and the first of them.
std::string difference(const mx::Image& a, const mx::Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes differ";
    }
    size_t count = 0, first = 0;
    for (size_t p = 0; p < size_t(a.width) * a.height; ++p) {
        if (std::memcmp(&a.rgba[p * 4], &b.rgba[p * 4], 3) != 0) {
            first = count++ == 0 ? p : first;
        }
    }
    if (count == 0) {
        return "";
    }
    return std::to_string(count) + " pixels, the first at " +
           std::to_string(first % size_t(a.width)) + "," + std::to_string(first / size_t(a.width));
}

using KeptFrame = mx::SdlRenderer::KeptFrame;

class PartialRedrawTest : public ::testing::Test {
  protected:
    // The frame kept `where`, against whole frames drawn the same way: straight into
    // the window, or into a texture that is then shown.
    void start(KeptFrame where) {
        game = std::make_unique<Harness>();
        game->launch(kWidth, kHeight);
        std::string error;
        inPart = mx::SdlRenderer::offscreen({float(kWidth), float(kHeight)}, error);
        whole =
            inPart ? mx::SdlRenderer::offscreen({float(kWidth), float(kHeight)}, error) : nullptr;
        if (!inPart || !whole) {
            GTEST_SKIP() << "no SDL renderer here: " << error;
        }
        inPart->setKeptFrame(where);
        if (where == KeptFrame::InTexture) {
            whole->setKeptFrame(where);
            redrawWhole = true;
        }
    }

    // Runs `frames` frames (the bot playing, when there is one) and checks each shown
    // frame against the whole one; stops at the first that differs.
    void playAndCompare(int frames, Autoplay* bot) {
        mx::RenderList frame;
        mx::Image shown, expected;
        std::string error;
        for (int i = 0; i < frames; ++i) {
            game->stepFrames(1);
            if (bot) {
                bot->update();
            }
            frame.clear();
            game->director().buildFrame(frame);
            ASSERT_TRUE(inPart->capture(frame, shown, error)) << error;
            if (redrawWhole) {
                whole->redrawWhole();
            }
            ASSERT_TRUE(whole->capture(frame, expected, error)) << error;
            const std::string diff = difference(shown, expected);
            ASSERT_EQ(diff, "") << "frame " << i << " on " << game->sceneName();
        }
    }

    std::unique_ptr<Harness> game;
    std::unique_ptr<mx::SdlRenderer> inPart, whole;
    bool redrawWhole = false;
};

class KeptFrames : public PartialRedrawTest, public ::testing::WithParamInterface<KeptFrame> {};

TEST_P(KeptFrames, TheTitleLeftAloneIsDrawnInPartAndLooksTheSame) {
    start(GetParam());
    if (IsSkipped()) {
        return;
    }
    playAndCompare(3 * 60, nullptr);  // a jelly and the blinks
    EXPECT_GT(inPart->framesDrawnInPart(), 30u) << "the title's motion is drawn in part";
}

INSTANTIATE_TEST_SUITE_P(Where, KeptFrames,
                         ::testing::Values(KeptFrame::Auto, KeptFrame::InTexture),
                         [](const auto& info) {
                             return info.param == KeptFrame::Auto ? "InTheWindow" : "InATexture";
                         });

TEST_F(PartialRedrawTest, ScreensPlayedByTouchAndTheirChangesLookTheSame) {
    start(KeptFrame::Auto);
    if (IsSkipped()) {
        return;
    }
    AutoplayOptions quiet;
    quiet.out = nullptr;
    Autoplay bot(quiet);
    playAndCompare(15 * 60, &bot);  // the title, a patient picked, tools dragged
    EXPECT_EQ(game->sceneName(), "DiagnosisBrace") << "the bot got past the selection";
    EXPECT_GT(inPart->framesDrawnInPart(), 300u);
    EXPECT_GT(inPart->framesDrawnWhole(), 2u) << "screen changes are drawn whole";
}

}  // namespace
}  // namespace molarix::testing
