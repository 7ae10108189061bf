// On every phone and tablet shape, the tray and the tools resting in it lie inside the
// window, and no two of those tools overlap: the bot plays whole visits (every treatment
// screen with tools), and whenever the screen takes touches while its tools stand still,
// the tree is read. A tool may stand below the bottom edge (only its top part shows in
// the tray), but not past the sides or the top.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/treatment/TreatmentScreen.h"
#include "harness/Harness.h"
#include "harness/Playthrough.h"
#include "hosts/desktop/Autoplay.h"
#include "tests/game/WindowSizes.h"

namespace molarix {
namespace {

std::string pictureOf(const mx::Sprite* sprite) {
    return sprite->getTextureFile();
}

// The tools resting at their tray places: shown, not done, still, at home.
std::vector<const mx::Sprite*> toolsInTray(const TreatmentScreen& screen) {
    std::vector<const mx::Sprite*> out;
    for (const treatment::Tool& tool : screen.tools()) {
        const mx::Sprite* s = tool.sprite;
        const bool done = tool.done && *tool.done;
        if (s && s->isShown() && !done && s->getNumberOfRunningActions() == 0 &&
            s->getPosition().x == tool.home.x && s->getPosition().y == tool.home.y) {
            out.push_back(s);
        }
    }
    return out;
}

class TrayFit : public ::testing::TestWithParam<Window> {};

TEST_P(TrayFit, TheTrayAndItsToolsStayInsideTheWindowAndClearOfEachOther) {
    const Window win = GetParam();
    Harness h;
    h.launch(win.width, win.height);
    AutoplayOptions options;
    options.visits = 3;  // both patients' first visits, then patient 1's cleaning visit
    options.out = nullptr;
    Autoplay bot(options);

    const mx::Rect window{0.0f, 0.0f, float(win.width), float(win.height)};
    std::set<std::string> checked;  // screen and tray picture sets seen
    std::set<std::string> screens;
    for (int frame = 0; frame < 900 * 60 && !bot.done(); ++frame) {
        h.stepFrames(1);
        bot.update();
        const TreatmentScreen* screen = h.screen<TreatmentScreen>();
        if (!screen || !screen->isTouchEnabled() || screen->heldTool() || !screen->tray()) {
            continue;
        }
        const std::vector<const mx::Sprite*> tools = toolsInTray(*screen);
        if (tools.empty()) {
            continue;
        }
        std::string key = screen->values().startName;
        for (const mx::Sprite* t : tools) {
            key += " " + pictureOf(t);
        }
        if (!checked.insert(key).second) {
            continue;  // this moment has been read already
        }
        screens.insert(screen->values().startName);
        SCOPED_TRACE(key);
        const mx::Rect tray = play::screenBox(screen->tray());
        EXPECT_GE(tray.minX(), 0.0f) << "tray " << str(tray);
        EXPECT_LE(tray.maxX(), window.maxX()) << "tray " << str(tray);
        EXPECT_GE(tray.minY(), 0.0f) << "tray " << str(tray);
        EXPECT_LE(tray.maxY(), window.maxY()) << "tray " << str(tray);
        std::vector<mx::Rect> shown;
        for (const mx::Sprite* t : tools) {
            const mx::Rect box = play::screenBox(t);
            EXPECT_GE(box.minX(), 0.0f) << pictureOf(t) << " " << str(box);
            EXPECT_LE(box.maxX(), window.maxX()) << pictureOf(t) << " " << str(box);
            EXPECT_LE(box.maxY(), window.maxY()) << pictureOf(t) << " " << str(box);
            // Only the parts above the bottom edge can meet.
            const float bottom = std::max(box.minY(), 0.0f);
            shown.push_back({box.minX(), bottom, box.size.width, box.maxY() - bottom});
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const mx::Rect& a = shown[i];
                const mx::Rect& b = shown[j];
                const bool overlap = a.minX() < b.maxX() && b.minX() < a.maxX() &&
                                     a.minY() < b.maxY() && b.minY() < a.maxY();
                EXPECT_FALSE(overlap) << pictureOf(tools[i]) << " " << str(a) << " and "
                                      << pictureOf(tools[j]) << " " << str(b);
            }
        }
    }
    EXPECT_TRUE(bot.done()) << bot.failure();
    // Every screen with a tray of tools was read.
    for (const char* name : {"CleanBrace", "BrushBrace", "DrillBrace", "WireBrace"}) {
        bool seen = false;
        for (const std::string& s : screens) {
            seen = seen || s.find(name) != std::string::npos;
        }
        EXPECT_TRUE(seen) << name << " never showed its tools at rest";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TrayFit, kWindowSizes, windowName);

}  // namespace
}  // namespace molarix
