// Whether the pictures fit the layout of the drilling and braces screens, on the reference
// window and on a tall phone, worked out from the built pictures' sizes and the layout
// numbers (the braces screen's from its node tree):
// - every tool in the tray shows a finger-sized part inside the window, drawn there and
//   clear of the other tools in the tray with it;
// - from some touch point inside the window, the held tool's hit rectangle meets each of
//   its targets, by the hit rule of that tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Geometry.h"
#include "engine/core/Texture.h"
#include "game/treatment/WireBrace.h"
#include "harness/Harness.h"
#include "harness/PlayWire.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix {
namespace {

struct Window {
    float width;
    float height;
};

void PrintTo(const Window& w, std::ostream* os) {
    *os << w.width << " x " << w.height;
}

// The uniform scale of ordinary sprites: the mean of the horizontal ratio (against 728) and
// the vertical one (against 1024, a 1136 high window counting as 960).
float spriteScale(Window win) {
    if (win.width == 728.0f) {
        return 1.0f;
    }
    const float h = win.height == 1136.0f ? 960.0f : win.height;
    return (win.width / 728.0f + h / 1024.0f) / 2.0f;
}

// A finger needs about 60 x 60 px on the 768 x 1024 window; elsewhere it grows with the
// sprites' scale.
float grabSide(Window win) {
    return 60.0f * spriteScale(win) / spriteScale({768.0f, 1024.0f});
}

// The hidden hit sprite of every tool.
constexpr const char* kTip = "black_container.png";

// A picture as the layout places it: its size, where its anchor sits in the parent, its own
// scale, its anchor and its rotation (degrees, clockwise).
struct Placed {
    mx::Size size;
    mx::Vec2 position;
    float scale = 1.0f;
    mx::Vec2 anchor{0.5f, 0.5f};
    float rotation = 0.0f;

    mx::AffineTransform toParent() const {
        const float r = rotation * 3.14159265f / 180.0f;
        mx::AffineTransform t;
        t.a = std::cos(r) * scale;
        t.b = -std::sin(r) * scale;
        t.c = std::sin(r) * scale;
        t.d = std::cos(r) * scale;
        const float ax = anchor.x * size.width;
        const float ay = anchor.y * size.height;
        t.tx = position.x - (t.a * ax + t.c * ay);
        t.ty = position.y - (t.b * ax + t.d * ay);
        return t;
    }
    // The box in the parent (unrotated pictures only).
    mx::Rect box() const {
        const float w = size.width * scale;
        const float h = size.height * scale;
        return {position.x - anchor.x * w, position.y - anchor.y * h, w, h};
    }
    // A point at fractions of the picture, in its own coordinates.
    mx::Vec2 at(float fx, float fy) const { return {fx * size.width, fy * size.height}; }
};

// Rectangle A of a child: its lower-left corner is the child's position (its anchor point)
// in world space, its size that of the child's box in the parent.
mx::Rect rectangleA(const mx::AffineTransform& parent, const Placed& child) {
    const mx::Vec2 corner = parent.apply(child.position);
    const mx::Rect b = child.box();
    return {corner.x, corner.y, b.size.width, b.size.height};
}

mx::Rect intersection(const mx::Rect& a, const mx::Rect& b) {
    const float x0 = std::max(a.minX(), b.minX());
    const float y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX());
    const float y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::string str(const mx::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "x %.1f..%.1f y %.1f..%.1f", r.minX(), r.maxX(), r.minY(),
                  r.maxY());
    return text;
}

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

// A tool's hit sprite as it moves with the finger: the tool stands at the touch point and
// shows its held picture; the hit sprite keeps the place it was given on the tray picture.
struct MovingTip {
    mx::Vec2 offset;
    mx::Size size;
};

MovingTip tipOf(mx::Size trayPicture, mx::Size heldPicture, float scale, float tipX, float tipY,
                float tipScale, mx::Size tipPicture) {
    const Placed held{heldPicture, {0.0f, 0.0f}, scale};
    const mx::Vec2 local{tipX * trayPicture.width, tipY * trayPicture.height};
    return {held.toParent().apply(local),
            {tipPicture.width * tipScale, tipPicture.height * tipScale}};
}

class ContentLayout : public ::testing::TestWithParam<Window> {
  protected:
    void SetUp() override {
        win = GetParam();
        s = spriteScale(win);
        tray = {size("tray.png"), {}, s};
        tray.position = {win.width / 2, tray.box().size.height / 2};
    }

    const mx::Image& picture(const std::string& file) {
        auto found = pictures.find(file);
        if (found != pictures.end()) {
            return found->second;
        }
        std::ifstream in(builtContentDir() + "/" + file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        std::string error;
        std::optional<mx::Image> image = mx::makeSdlImageCodec()->decode(bytes, {}, error);
        if (!image) {
            ADD_FAILURE() << file << ": " << error;
            image = mx::Image{};
        }
        return pictures.emplace(file, std::move(*image)).first->second;
    }

    mx::Size size(const std::string& file) {
        const mx::Image& image = picture(file);
        return {float(image.width), float(image.height)};
    }

    // A place in the tray, as fractions of the tray's box from its position.
    mx::Vec2 inTray(float fx, float fy) const {
        const mx::Rect b = tray.box();
        return {tray.position.x + fx * b.size.width, tray.position.y + fy * b.size.height};
    }

    mx::Rect window() const { return {0.0f, 0.0f, win.width, win.height}; }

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
    float s = 1.0f;
    Placed tray;
    std::map<std::string, mx::Image> pictures;
};

// ---- drilling screen ----

enum class SpotKind { Drill, Injection, Laser };

// The eight infection spots on the mouth, at fractions of the mouth picture, for each of the
// three layouts the cleaning visit draws.
struct SpotRow {
    const char* picture;
    SpotKind kind;
    mx::Vec2 place[3];
};

constexpr SpotRow kSpots[] = {
    {"drill-infection.png", SpotKind::Drill, {{0.8f, 0.65f}, {0.74f, 0.38f}, {0.8f, 0.65f}}},
    {"drill-infection-2.png", SpotKind::Drill, {{0.4f, 0.68f}, {0.28f, 0.38f}, {0.65f, 0.68f}}},
    {"drill-infection-3.png", SpotKind::Drill, {{0.58f, 0.4f}, {0.5f, 0.68f}, {0.44f, 0.38f}}},
    {"laser-green-infection.png", SpotKind::Laser, {{0.7f, 0.7f}, {0.34f, 0.7f}, {0.6f, 0.7f}}},
    {"laser-green-infection.png", SpotKind::Laser, {{0.3f, 0.7f}, {0.69f, 0.7f}, {0.45f, 0.7f}}},
    {"laser-green-infection.png", SpotKind::Laser, {{0.45f, 0.36f}, {0.5f, 0.38f}, {0.7f, 0.38f}}},
    {"injection-dirt1.png", SpotKind::Injection, {{0.8f, 0.75f}, {0.65f, 0.32f}, {0.6f, 0.32f}}},
    {"injection-dirt-2.png", SpotKind::Injection, {{0.28f, 0.32f}, {0.28f, 0.78f}, {0.3f, 0.78f}}},
};

// The three tools: tray picture and held picture, place in the tray (fractions of the tray's
// box from its position), hit sprite (fractions of the tray picture, and its scale times the
// sprite scale), and the spots it treats. Each follows the finger with no offset and no
// height limit.
struct DrillTool {
    const char* tray;
    const char* held;
    mx::Vec2 home;
    mx::Vec2 tip;
    float tipScale;
    SpotKind treats;
};

constexpr DrillTool kDrillTools[] = {
    {"drill.png", "drill-2.png", {-0.35f, 0.3f}, {0.98f, 0.8f}, 0.16f, SpotKind::Drill},
    {"injection1.png", "injection1.png", {0.0f, 0.3f}, {0.5f, 0.95f}, 0.1f, SpotKind::Injection},
    {"lazer.png", "lazer-2.png", {0.28f, 0.3f}, {0.99f, 0.87f}, 0.1f, SpotKind::Laser},
};

// The mouth sits at these fractions of the portrait, and the portrait zooms 1.5 times about
// its centre while a tool is held.
constexpr mx::Vec2 kDrillMouth{0.505f, 0.492f};
constexpr float kDrillZoom = 1.5f;

TEST_P(ContentLayout, DrillingToolsCanBeGrabbedInTheTray) {
    std::vector<Placed> tools;
    for (const DrillTool& t : kDrillTools) {
        tools.push_back({size(t.tray), inTray(t.home.x, t.home.y), s});
    }
    for (size_t i = 0; i < tools.size(); ++i) {
        std::vector<mx::Rect> others;
        for (size_t j = 0; j < tools.size(); ++j) {
            if (j != i) {
                others.push_back(tools[j].box());
            }
        }
        expectGrabbable(kDrillTools[i].tray, tools[i], others);
    }
}

TEST_P(ContentLayout, DrillingToolTipsReachEverySpotOfEachLayout) {
    for (int patient = 1; patient <= 2; ++patient) {
        Placed character{size("character-" + std::to_string(patient) + ".png"), {}, s};
        character.position = {tray.position.x,
                              tray.position.y + 0.43f * character.box().size.height};
        character.scale = s * kDrillZoom;
        for (int number = 1; number <= 7; ++number) {
            const std::string mouthFile = "mouth-" + std::to_string(number) + ".png";
            Placed mouth{size(mouthFile), {}, 1.0f};
            mouth.position = character.at(kDrillMouth.x, kDrillMouth.y);
            const mx::AffineTransform onMouth = character.toParent().concat(mouth.toParent());
            for (const DrillTool& t : kDrillTools) {
                const MovingTip tip = tipOf(size(t.tray), size(t.held), s, t.tip.x, t.tip.y,
                                            s * t.tipScale, size(kTip));
                for (const SpotRow& row : kSpots) {
                    if (row.kind != t.treats) {
                        continue;
                    }
                    for (int layout = 0; layout < 3; ++layout) {
                        const Placed spot{size(row.picture),
                                          mouth.at(row.place[layout].x, row.place[layout].y)};
                        expectReach("patient " + std::to_string(patient) + ", " + mouthFile + ", " +
                                        t.tray + " on " + row.picture + " of layout " +
                                        std::to_string(layout + 1),
                                    tip.offset, tip.size, rectangleA(onMouth, spot));
                    }
                }
            }
        }
    }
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
        h.launch(int(win.width), int(win.height));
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

const auto kWindows =
    ::testing::Values(Window{768.0f, 1024.0f}, Window{1536.0f, 2048.0f}, Window{1080.0f, 1920.0f},
                      Window{1170.0f, 2532.0f}, Window{640.0f, 1136.0f});

std::string windowName(const ::testing::TestParamInfo<Window>& info) {
    return std::to_string(int(info.param.width)) + "x" + std::to_string(int(info.param.height));
}

INSTANTIATE_TEST_SUITE_P(Windows, ContentLayout, kWindows, windowName);
INSTANTIATE_TEST_SUITE_P(Windows, BracesLayout, kWindows, windowName);

}  // namespace
}  // namespace molarix
