// Whether the pictures fit the layout of the drilling and braces screens, on the reference
// window and on phones and tablets, read from the real screens' node trees:
// - every tool in the tray shows a finger-sized part inside the window, drawn there and
//   clear of the other tools in the tray with it;
// - from some touch point inside the window, the held tool's hit rectangle meets each of
//   its targets, by the hit rule of that tool;
// - the braces close-up's teeth fill the space between the tray and the buttons above,
//   and everything that sits on them is drawn at their scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Geometry.h"
#include "engine/core/Texture.h"
#include "game/layout/helping.h"
#include "game/treatment/DrillBrace.h"
#include "game/treatment/WireBrace.h"
#include "harness/Harness.h"
#include "harness/PlayWire.h"
#include "tests/game/ContentPictures.h"
#include "tests/game/TreatmentPlay.h"
#include "tests/game/WindowSizes.h"

namespace molarix {
namespace {

// The uniform scale of ordinary sprites: the mean of the horizontal ratio (against 728) and
// the vertical one (against 1024, a 1136 high window counting as 960).
float spriteScale(Window win) {
    if (win.width == 728) {
        return 1.0f;
    }
    const float h = win.height == 1136 ? 960.0f : float(win.height);
    return (win.width / 728.0f + h / 1024.0f) / 2.0f;
}

// A finger needs about 60 x 60 px on the 768 x 1024 window; elsewhere it grows with the
// sprites' scale.
float grabSide(Window win) {
    return 60.0f * spriteScale(win) / spriteScale({768, 1024});
}

// A picture as the screen places it: its size, where its anchor sits in the parent, its own
// scale and its anchor.
struct Placed {
    mx::Size size;
    mx::Vec2 position;
    float scale = 1.0f;
    mx::Vec2 anchor{0.5f, 0.5f};

    // The box in the parent.
    mx::Rect box() const {
        const float w = size.width * scale;
        const float h = size.height * scale;
        return {position.x - anchor.x * w, position.y - anchor.y * h, w, h};
    }
};

// The touch points, inside the window and a pixel clear of its edges, from which a
// rectangle that moves with the finger (lower-left corner at touch + offset, size `moving`)
// meets the target (edges count); none when there are none.
std::optional<mx::Rect> touchesMeeting(mx::Vec2 offset, mx::Size moving, const mx::Rect& target,
                                       Window win) {
    const float x0 = std::max(target.minX() - offset.x - moving.width, 1.0f);
    const float x1 = std::min(target.maxX() - offset.x, win.width - 1.0f);
    const float y0 = std::max(target.minY() - offset.y - moving.height, 1.0f);
    const float y1 = std::min(target.maxY() - offset.y, win.height - 1.0f);
    if (x0 > x1 || y0 > y1) {
        return std::nullopt;
    }
    return mx::Rect{x0, y0, x1 - x0, y1 - y0};
}

class ContentLayout : public ::testing::TestWithParam<Window> {
  protected:
    void SetUp() override { win = GetParam(); }

    const mx::Image& picture(const std::string& file) {
        auto found = pictures.find(file);
        if (found != pictures.end()) {
            return found->second;
        }
        std::ifstream in(builtContentDir() + "/" + file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        std::string error;
        std::optional<mx::Image> image = mx::makePngCodec()->decode(bytes, {}, error);
        if (!image) {
            ADD_FAILURE() << file << ": " << error;
            image = mx::Image{};
        }
        return pictures.emplace(file, std::move(*image)).first->second;
    }

    mx::Rect window() const { return {0.0f, 0.0f, float(win.width), float(win.height)}; }

    // Whether a finger-sized square of the tool's box lies inside the window, centred on a
    // drawn pixel of the tool and clear of the boxes of the tools in the tray with it.
    void expectGrabbable(const std::string& file, const Placed& tool,
                         const std::vector<mx::Rect>& others) {
        SCOPED_TRACE(file);
        const mx::Image& image = picture(file);
        const mx::Rect box = tool.box();
        const mx::Rect visible = intersection(box, window());
        const float side = grabSide(win);
        const float half = side / 2;
        bool found = false;
        for (float y = visible.minY() + half; y <= visible.maxY() - half && !found; y += 1.0f) {
            for (float x = visible.minX() + half; x <= visible.maxX() - half && !found; x += 1.0f) {
                const mx::Rect square{x - half, y - half, side, side};
                const int px = int((x - box.minX()) / tool.scale);
                const int py = image.height - 1 - int((y - box.minY()) / tool.scale);
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) {
                    continue;
                }
                const bool drawn = image.rgba[(size_t(py) * image.width + px) * 4 + 3] > 128;
                const bool clear =
                    std::none_of(others.begin(), others.end(),
                                 [&square](const mx::Rect& o) { return o.intersectsRect(square); });
                found = drawn && clear;
            }
        }
        EXPECT_TRUE(found) << "no " << side << " px square to grab; box " << str(box)
                           << ", inside the window " << str(visible);
    }

    // Whether a rectangle that moves with the finger meets the target from a touch inside
    // the window.
    void expectReach(const std::string& what, mx::Vec2 offset, mx::Size moving,
                     const mx::Rect& target) {
        const std::optional<mx::Rect> touches = touchesMeeting(offset, moving, target, win);
        EXPECT_TRUE(touches.has_value())
            << what << ": target " << str(target) << ", hit rectangle at touch + (" << offset.x
            << ", " << offset.y << "), " << moving.width << " x " << moving.height;
    }

    Window win{};
    std::map<std::string, mx::Image> pictures;
};

// ---- drilling screen ----

// The real drilling screen for a patient and a mouth picture. The tools rest in the tray;
// then the drill is held, so that the patient stands zoomed in as it does while any tool
// is held, and each tool's hit rectangle (its place from the tool, which its held
// picture keeps) is tried against the spots it treats, from the node tree.
class DrillLayout : public ContentLayout {
  protected:
    void open(int patient, int mouth) {
        if (!harness) {
            harness.emplace();
            harness->launch(win.width, win.height);
        }
        Harness& h = *harness;
        h.director().store().setBool(patient == 2 ? "playingFirst2" : "playingFirst", true);
        screen = testing::openScreen<DrillBrace>(h, ScreenId::Drill, patient, mouth);
        ASSERT_NE(screen, nullptr);
        const std::vector<const mx::Node*> tools = {screen->drill(), screen->injection(),
                                                    screen->laser()};
        for (int frame = 0; frame < 5 * 60 && !play::ready(tools); ++frame) {
            h.stepFrames(1);
        }
        ASSERT_TRUE(play::ready(tools)) << "the tools never came to rest in the tray";
    }

    void expectToolsGrabbable() {
        const mx::Sprite* tools[] = {screen->drill(), screen->injection(), screen->laser()};
        for (const mx::Sprite* tool : tools) {
            std::vector<mx::Rect> others;
            for (const mx::Sprite* other : tools) {
                if (other != tool) {
                    others.push_back(other->getBoundingBox());
                }
            }
            expectGrabbable(tool->getTextureFile(),
                            {tool->getContentSize(), tool->getPosition(), tool->getScaleX()},
                            others);
        }
    }

    void holdTheDrill() {
        std::optional<mx::Vec2> grab =
            play::grabPoint(screen->drill(), {screen->injection(), screen->laser()});
        ASSERT_TRUE(grab.has_value());
        testing::touchAt(*harness, mx::TouchPhase::Began, *grab);
        harness->step(0.5);  // the zoom
        ASSERT_EQ(screen->heldTool(), screen->drill());
    }

    // Each tool's tip meets each of its spots from some touch point in the window.
    void expectTipsReachTheirSpots(const std::string& what) {
        struct ToolSpots {
            const mx::Sprite* tool;
            std::vector<const mx::Sprite*> spots;
        };
        const ToolSpots rows[] = {
            {screen->drill(), {screen->drillSpot(0), screen->drillSpot(1), screen->drillSpot(2)}},
            {screen->injection(), {screen->injectionSpot(0), screen->injectionSpot(1)}},
            {screen->laser(), {screen->laserSpot(0), screen->laserSpot(1), screen->laserSpot(2)}},
        };
        for (const ToolSpots& row : rows) {
            const mx::Rect a = helping::rectangleA(row.tool, play::tipOf(row.tool));
            const mx::Vec2 offset = mx::Vec2{a.minX(), a.minY()} - row.tool->getPosition();
            for (const mx::Sprite* spot : row.spots) {
                expectReach(
                    what + ", " + row.tool->getTextureFile() + " on " + spot->getTextureFile(),
                    offset, a.size, helping::rectangleA(screen->mouth(), spot));
            }
        }
    }

    std::optional<Harness> harness;
    DrillBrace* screen = nullptr;
};

TEST_P(DrillLayout, ToolsCanBeGrabbedInTheTrayAndTheirTipsReachEverySpot) {
    // The mouths a drilling visit shows: the first stage's (and the second's picture for
    // it after a finished visit), and the stages patient 1 or 2 reach on later visits.
    for (int patient = 1; patient <= 2; ++patient) {
        for (int mouth : {1, 2, 3, 5}) {
            const std::string what =
                "patient " + std::to_string(patient) + ", mouth-" + std::to_string(mouth);
            SCOPED_TRACE(what);
            open(patient, mouth);
            ASSERT_EQ(screen->mouth()->getTextureFile(), "mouth-" + std::to_string(mouth) + ".png");
            if (patient == 1 && mouth == 1) {
                expectToolsGrabbable();  // the tray is the same on every mouth
            }
            holdTheDrill();
            expectTipsReachTheirSpots(what);
        }
    }
}

TEST_P(DrillLayout, TheToolHintNeverCoversTheZoomedTeeth) {
    open(1, 1);
    holdTheDrill();
    const mx::Rect window{0, 0, float(win.width), float(win.height)};
    const mx::Rect hint = play::screenBox(screen->toolHint());
    const mx::Rect teeth = play::screenBox(screen->mouth());
    EXPECT_TRUE(window.containsPoint({hint.minX(), hint.minY()}) &&
                window.containsPoint({hint.maxX(), hint.maxY()}))
        << "hint " << str(hint);
    EXPECT_GE(hint.minY() - teeth.maxY(), 0.1f * hint.size.height)
        << "hint " << str(hint) << ", teeth " << str(teeth);
}

TEST_P(DrillLayout, TheForwardButtonComesUpOnPlainWall) {
    open(1, 1);
    const mx::Sprite* room = nullptr;
    for (const auto& child : screen->getChildren()) {
        const auto* sprite = dynamic_cast<const mx::Sprite*>(child.get());
        if (sprite != nullptr && sprite->getTextureFile() == "game-bg.png") {
            room = sprite;
        }
    }
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(
        outlinedPixelsUnder(room, harness->contentDir(), play::screenBox(screen->forwardButton())),
        0)
        << "the wall's art stands under the button";
}

// ---- braces screen ----

// The real braces screen, played by the touch bot until each stage's items rest in the
// tray; their boxes come from the node tree. (That the clips, wires and tool tips reach
// every corner and tooth from inside the window is shown by playing every mouth through
// by touch at these sizes.)
class BracesLayout : public ContentLayout {
  protected:
    void SetUp() override {
        ContentLayout::SetUp();
        h.launch(win.width, win.height);
        screen = testing::openScreen<WireBrace>(h, 1, 6);
        ASSERT_NE(screen, nullptr);
    }

    // Plays until the stage's items stand still in the tray, then checks each of them.
    void expectGrabbableInStage(WireBrace::Stage stage, const std::vector<mx::Sprite*>& items) {
        SCOPED_TRACE("stage " + std::to_string(int(stage)));
        const std::vector<const mx::Node*> nodes(items.begin(), items.end());
        bool rest = false;
        for (int frame = 0; frame < 90 * 60 && !rest; ++frame) {
            rest = screen->fittingStage() == stage && bot.idle() && screen->isTouchEnabled() &&
                   play::shownAndStill(nodes);
            if (!rest) {
                bot.step();
                h.stepFrames(1);
            }
        }
        ASSERT_TRUE(rest) << "the items never came to rest in the tray";
        for (const mx::Sprite* item : items) {
            std::vector<mx::Rect> others;
            for (const mx::Sprite* other : items) {
                if (other != item) {
                    others.push_back(other->getBoundingBox());
                }
            }
            expectGrabbable(item->getTextureFile(),
                            {item->getContentSize(), item->getPosition(), item->getScaleX()},
                            others);
        }
    }

    Harness h;
    WireBrace* screen = nullptr;
    play::WireBot bot;
};

TEST_P(BracesLayout, EveryItemCanBeGrabbedInTheTray) {
    expectGrabbableInStage(WireBrace::Stage::Clips,
                           {screen->clip(0), screen->clip(1), screen->clip(2), screen->clip(3)});
    expectGrabbableInStage(WireBrace::Stage::GlueAndHooks,
                           {screen->glueTool(), screen->hookTool()});
    expectGrabbableInStage(WireBrace::Stage::Wires, {screen->upperWire(), screen->lowerWire()});
    expectGrabbableInStage(WireBrace::Stage::Welding, {screen->weldTool()});
}

TEST_P(BracesLayout, TheTeethFillTheCloseUpAndWhatSitsOnThemIsDrawnAtTheirScale) {
    const mx::Rect window{0, 0, float(win.width), float(win.height)};
    const mx::Rect teeth = play::screenBox(screen->mouth());
    const mx::Rect tray = play::screenBox(screen->tray());
    const mx::Rect forward = play::screenBox(screen->forwardButton());
    EXPECT_GE(teeth.minX(), window.minX()) << str(teeth);
    EXPECT_LE(teeth.maxX(), window.maxX()) << str(teeth);
    EXPECT_GE(teeth.minY(), tray.maxY()) << "the tray hides the teeth: " << str(teeth);
    EXPECT_LE(teeth.maxY(), forward.minY()) << "the buttons stand over the teeth: " << str(teeth);
    // A phone's extra height goes to the teeth; no shape crowds them against its sides.
    if (win.height * 3 > win.width * 4 + win.width / 4) {
        EXPECT_GE(teeth.size.width, 0.6f * win.width) << str(teeth);
    }
    EXPECT_LE(teeth.size.width, 0.81f * win.width) << str(teeth);

    const float teethScale = teeth.size.width / screen->mouth()->getContentSize().width;
    std::vector<const mx::Sprite*> onTeeth{screen->glueOverlay(), screen->upperWire(),
                                           screen->lowerWire()};
    for (int k = 0; k < 4; ++k) {
        onTeeth.push_back(screen->fittedClip(k));
    }
    for (int slot = 0; slot < wire::kSlotCount; ++slot) {
        onTeeth.insert(onTeeth.end(),
                       {screen->glueSpot(slot), screen->hook(slot), screen->holder(slot)});
        // Mouth 6 places every slot: each one on the teeth.
        EXPECT_TRUE(teeth.containsPoint(screen->glueSpot(slot)->getPosition()))
            << "slot " << slot << " at " << screen->glueSpot(slot)->getPositionX() << ", "
            << screen->glueSpot(slot)->getPositionY() << ", teeth " << str(teeth);
    }
    for (const mx::Sprite* sprite : onTeeth) {
        EXPECT_NEAR(sprite->getScaleX(), teethScale, 1e-3f * teethScale)
            << sprite->getTextureFile();
    }
    const mx::Rect overlay = play::screenBox(screen->glueOverlay());
    EXPECT_NEAR(overlay.midX(), teeth.midX(), 1.0f);
    EXPECT_NEAR(overlay.midY(), teeth.midY(), 1.0f);
}

TEST_P(BracesLayout, TheToolHintStandsClearOfTheTeethAndTheTrayInsideTheWindow) {
    const mx::Rect window{0, 0, float(win.width), float(win.height)};
    const mx::Rect teeth = play::screenBox(screen->mouth());
    // The tray's rim: its picture is clear above it.
    const mx::Rect tray = drawnScreenBox(screen->tray(), h.contentDir());
    const mx::Rect hint = play::screenBox(screen->toolHint());
    const float room = 0.1f * hint.size.height;
    EXPECT_TRUE(window.containsPoint({hint.minX(), hint.minY()}) &&
                window.containsPoint({hint.maxX(), hint.maxY()}))
        << "hint " << str(hint);
    EXPECT_GE(teeth.minY() - hint.maxY(), room) << "hint " << str(hint) << ", teeth " << str(teeth);
    EXPECT_GE(hint.minY() - tray.maxY(), room) << "hint " << str(hint) << ", tray " << str(tray);
}

INSTANTIATE_TEST_SUITE_P(Windows, DrillLayout, kWindowSizes, windowName);
INSTANTIATE_TEST_SUITE_P(Windows, BracesLayout, kWindowSizes, windowName);

}  // namespace
}  // namespace molarix
