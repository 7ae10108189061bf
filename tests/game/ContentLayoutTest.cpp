// Whether the pictures fit the layout of the drilling and braces screens,
// worked out from the built pictures' sizes and the layout numbers alone, on the reference
// window and on a tall phone:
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
#include "harness/Harness.h"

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

mx::Rect pointRect(mx::Vec2 p) {
    return {p.x, p.y, 0.0f, 0.0f};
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

// Where a point is measured from: the close-up's bottom centre or the mouth's centre.
enum class From { Character, Mouth };

// A tooth slot: its glue picture and its place, in close-up widths and heights from its base.
// Slots 10 to 15 have no place on the teeth and are left out.
struct Slot {
    int index;
    const char* glue;
    From from;
    float x;
    float y;
};

constexpr const char* kCircle = "small_circle.png";
constexpr const char* kDab = "glue-teeth.png";

constexpr Slot kSlots[] = {
    {0, kCircle, From::Character, -0.165f, 0.344f}, {1, kCircle, From::Character, -0.14f, 0.343f},
    {2, kDab, From::Character, -0.098f, 0.342f},    {3, kDab, From::Character, -0.025f, 0.3425f},
    {4, kDab, From::Character, 0.044f, 0.3425f},    {5, kDab, From::Character, 0.115f, 0.3425f},
    {6, kCircle, From::Mouth, -0.165f, -0.012f},    {7, kCircle, From::Mouth, -0.13f, -0.015f},
    {8, kCircle, From::Mouth, -0.095f, -0.02f},     {9, kCircle, From::Mouth, -0.06f, -0.02f},
    {16, kCircle, From::Character, 0.155f, 0.341f}, {17, kCircle, From::Character, 0.185f, 0.3425f},
    {18, kCircle, From::Mouth, -0.015f, -0.02f},    {19, kCircle, From::Mouth, 0.038f, -0.02f},
    {20, kCircle, From::Mouth, 0.085f, -0.017f},    {21, kCircle, From::Mouth, 0.135f, -0.017f},
    {22, kCircle, From::Mouth, 0.178f, -0.015f},
};

// The four clips: picture, place in the tray (fractions of the tray's box), and the corner
// point their box must take in. A clip follows the finger with no offset.
struct Clip {
    const char* picture;
    mx::Vec2 home;
    From from;
    mx::Vec2 target;
};

constexpr Clip kClips[] = {
    {"teeth-clip-uper-left.png", {-0.35f, 0.0f}, From::Character, {-0.185f, 0.355f}},
    {"teeth-clip-uper-rite.png", {-0.1f, 0.0f}, From::Mouth, {0.2f, 0.025f}},
    {"teeth-clip-lower-left.png", {0.15f, 0.0f}, From::Mouth, {-0.17f, -0.011f}},
    {"teeth-clip-lower-rite.png", {0.35f, 0.0f}, From::Mouth, {0.2f, -0.016f}},
};

// The tools that work the slots: picture, place in the tray, and hit sprite (fractions of
// the picture, its own scale). The slot's point must lie in the hit sprite's rectangle A.
// Each follows the finger with no offset and no height limit.
struct SlotTool {
    const char* picture;
    mx::Vec2 home;
    mx::Vec2 tip;
    float tipScale;
};

constexpr SlotTool kGlue{"glue.png", {-0.2f, 0.6f}, {0.6f, 0.95f}, 0.35f};
constexpr SlotTool kHooks{"hooks.png", {0.2f, 0.6f}, {0.5f, 0.84f}, 0.35f};
constexpr SlotTool kWeld{"weld.png", {0.0f, 0.58f}, {0.5f, 0.86f}, 0.35f};

// The wires: picture, place in the tray, and the slot whose glue spot their box must meet.
struct Wire {
    const char* picture;
    mx::Vec2 home;
    int slot;
};

constexpr Wire kWires[] = {
    {"teeth-uper-wire.png", {-0.01f, 0.2f}, 0},
    {"teeth-wire-lower.png", {-0.01f, -0.25f}, 6},
};

// The close-up stands on the tray's centre line, anchored at its bottom centre, with the
// teeth close-up at these fractions of it.
constexpr mx::Vec2 kBracesMouth{0.498f, 0.33f};

class BracesLayout : public ContentLayout {
  protected:
    void place(int patient) {
        closeUp = {size("character-" + std::to_string(patient) + "-braces.png"),
                   tray.position,
                   s,
                   {0.5f, 0.0f}};
        mouthCentre = closeUp.toParent().apply(closeUp.at(kBracesMouth.x, kBracesMouth.y));
    }

    mx::Vec2 point(From from, float x, float y) const {
        const mx::Rect b = closeUp.box();
        const mx::Vec2 base = from == From::Character ? closeUp.position : mouthCentre;
        return {base.x + x * b.size.width, base.y + y * b.size.height};
    }

    const Slot& slot(int index) const {
        return *std::find_if(std::begin(kSlots), std::end(kSlots),
                             [index](const Slot& sl) { return sl.index == index; });
    }

    Placed placedAt(const char* file, mx::Vec2 home) {
        return {size(file), inTray(home.x, home.y), s};
    }

    void expectGrabbableTogether(const std::vector<std::pair<const char*, Placed>>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            std::vector<mx::Rect> others;
            for (size_t j = 0; j < items.size(); ++j) {
                if (j != i) {
                    others.push_back(items[j].second.box());
                }
            }
            expectGrabbable(items[i].first, items[i].second, others);
        }
    }

    Placed closeUp;
    mx::Vec2 mouthCentre;
};

TEST_P(BracesLayout, ClipsAndToolsCanBeGrabbedInTheTray) {
    std::vector<std::pair<const char*, Placed>> clips;
    for (const Clip& c : kClips) {
        clips.push_back({c.picture, placedAt(c.picture, c.home)});
    }
    expectGrabbableTogether(clips);
    expectGrabbableTogether({{kGlue.picture, placedAt(kGlue.picture, kGlue.home)},
                             {kHooks.picture, placedAt(kHooks.picture, kHooks.home)}});
    expectGrabbableTogether({{kWeld.picture, placedAt(kWeld.picture, kWeld.home)}});
}

TEST_P(BracesLayout, WiresCanBeGrabbedInTheTray) {
    std::vector<std::pair<const char*, Placed>> wires;
    for (const Wire& w : kWires) {
        wires.push_back({w.picture, placedAt(w.picture, w.home)});
    }
    expectGrabbableTogether(wires);
}

TEST_P(BracesLayout, EveryItemReachesItsSlotsOrCorner) {
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        place(patient);
        for (const Clip& c : kClips) {
            const mx::Rect box = Placed{size(c.picture), {0.0f, 0.0f}, s}.box();
            expectReach(c.picture, box.origin, box.size,
                        pointRect(point(c.from, c.target.x, c.target.y)));
        }
        for (const SlotTool* t : {&kGlue, &kHooks, &kWeld}) {
            const MovingTip tip = tipOf(size(t->picture), size(t->picture), s, t->tip.x, t->tip.y,
                                        t->tipScale, size(kTip));
            for (const Slot& sl : kSlots) {
                expectReach(std::string(t->picture) + " on slot " + std::to_string(sl.index),
                            tip.offset, tip.size, pointRect(point(sl.from, sl.x, sl.y)));
            }
        }
        for (const Wire& w : kWires) {
            const mx::Rect box = Placed{size(w.picture), {0.0f, 0.0f}, s}.box();
            const Slot& sl = slot(w.slot);
            const Placed glue{size(sl.glue), point(sl.from, sl.x, sl.y), s};
            expectReach(std::string(w.picture) + " on the glue of slot " + std::to_string(w.slot),
                        box.origin, box.size, glue.box());
        }
    }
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
