// The game played in a real SDL window (offscreen video driver) through the desktop
// host's window session: what a player sees at window shapes other than the game's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "harness/Backends.h"
#include "harness/Harness.h"
#include "hosts/desktop/Autoplay.h"
#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/WindowSession.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

// A window of a given size with the game started in it on a fresh data folder.
class WindowGame {
  public:
    WindowGame(int width, int height) {
        std::string error;
        window = mx::SdlWindow::create(width, height, error);
        if (!window) {
            skipReason = error;
            return;
        }
        mx::Director::install(makeWindowConfig(builtContentDir(), data.path(), *window, false))
            .setAnimationInterval(1.0 / 60);
        session = std::make_unique<WindowSession>(*window, portraitSurface(window->pixelSize()));
    }
    ~WindowGame() {
        session.reset();
        if (window) {
            mx::Director::uninstall();
        }
    }

    // The whole window as the player would see it now.
    mx::Image screenshot() {
        mx::RenderList frame;
        mx::Director::get().buildFrame(frame);
        std::string error;
        const std::string path = data.file("shot.png");
        EXPECT_TRUE(window->renderer().screenshot(frame, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        auto image = mx::makeSdlImageCodec()->decode(bytes, mx::ImageLimits{8192, 8192}, error);
        EXPECT_TRUE(image) << error;
        return image ? *image : mx::Image{};
    }

    mx::testing::TempDir data;
    std::unique_ptr<mx::SdlWindow> window;
    std::unique_ptr<WindowSession> session;
    std::string skipReason;
};

struct WindowShape {
    int width, height;
    // Where the 3:4 surface lies in the window.
    int left, top, right, bottom;
};

class WindowShapes : public ::testing::TestWithParam<WindowShape> {};

// Counts the pixels outside the surface that are not the plain bar colour.
int strayPixels(const mx::Image& shot, const WindowShape& s) {
    int stray = 0;
    const mx::Color3B bar = mx::SdlRenderer::kBarColor;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (x >= s.left && x < s.right && y >= s.top && y < s.bottom) {
                continue;
            }
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            stray += (p[0] != bar.r || p[1] != bar.g || p[2] != bar.b) ? 1 : 0;
        }
    }
    return stray;
}

TEST_P(WindowShapes, NothingOfTheGameIsDrawnOutsideItsPortraitSurface) {
    const WindowShape& s = GetParam();
    WindowGame game(s.width, s.height);
    if (!game.window) {
        GTEST_SKIP() << "no window here: " << game.skipReason;
    }
    ASSERT_EQ(portraitSurface(game.window->pixelSize()),
              mx::Size(float(s.right - s.left), float(s.bottom - s.top)));
    // A later visit: the cleaning screen, whose tools wait below the tray and slide in.
    mx::Store& store = mx::Director::get().store();
    store.setBool("isFirst", true);
    for (const char* key : {"char1Diag", "char2Diag", "playingFirst", "playingFirst2"}) {
        store.setBool(key, false);
    }
    game.session->start();
    Autoplay bot;
    int shots = 0;
    std::string screens;
    for (int frame = 1; frame <= 60 * 9; ++frame) {
        game.session->runFrame();
        bot.update();
        if (frame % 60 == 0) {
            mx::Image shot = game.screenshot();
            ASSERT_EQ(shot.width, s.width);
            ASSERT_EQ(shot.height, s.height);
            EXPECT_EQ(strayPixels(shot, s), 0)
                << "at " << frame / 60 << " s on "
                << mx::Director::get().getRunningScene()->className();
            ++shots;
        }
    }
    EXPECT_EQ(mx::Director::get().getRunningScene()->className(), "CleanBrace");
    EXPECT_EQ(shots, 9);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes,
                         ::testing::Values(WindowShape{1280, 720, 370, 0, 910, 720},
                                           WindowShape{1080, 2400, 0, 480, 1080, 1920}));

}  // namespace
}  // namespace molarix::testing
