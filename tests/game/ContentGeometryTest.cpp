// Whether the pictures fit the layout they are placed in, on the cleaning and the brushing
// screens, on the reference window and on a tall phone:
// - every tool in the tray shows a part big enough to grab with a finger, and a touch
//   there picks it up;
// - from the node tree (tool, hidden tip, target, the tool's offset from the finger and
//   its height limit) there is a touch point in the window that puts the tip's hit
//   rectangle on the target; dragging the tool there really works the target;
// - the pupils sit in the portrait's eye holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "game/layout/helping.h"
#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "harness/Harness.h"
#include "harness/Playthrough.h"
#include "tests/game/ContentPictures.h"
#include "tests/game/WindowSizes.h"

namespace molarix {
namespace {

// A finger needs about 60 x 60 px on the 768 x 1024 reference window, where sprites are
// scaled by (768 / 728 + 1) / 2; elsewhere the size grows with the sprites' scale.
constexpr float kGrabSide = 60.0f;
constexpr float kReferenceScale = (768.0f / 728.0f + 1.0f) / 2.0f;

constexpr const char* kTip = "black_container.png";
constexpr const char* kLight = "bleaching-machine-lite.png";

// How a held tool follows the finger.
enum class Follow {
    Finger,   // the tool's position is the touch point
    Hose,     // touch + (20 / 728 window widths, -140 / 1024 window heights)
    Suction,  // touch - (0.2, 0.22) of the tool's own size
};

// What the tip has to meet.
enum class Target {
    Mouth,  // the mouth's rectangle A on the portrait
    Foam,   // the foam's box
    Drool,  // the water's box
    Dirt,   // a dirt spot's rectangle A on the mouth
};

// What the game does on a hit, and how far the test plays the tool.
enum class Work {
    Brushing,   // the brush counter rises; played until the brush is done
    Rinsing,    // the water counter rises; played until the water is done
    Suction,    // the suction moves over the water by itself
    Scraping,   // the spot falls off the teeth
    Bleaching,  // the machine moves onto the mouth and blinks
};

struct Row {
    const char* tool;  // its picture in the tray
    const char* tip;   // its hit sprite, a child of the tool
    Target target;
    int dirt;  // which dirt spot, for Target::Dirt
    Follow follow;
    bool heightLimit;  // follows only while y + 0.38 x its height <= 0.51 x the window height
    Work work;
};

// In the order the player uses them.
constexpr Row kCleanRows[] = {
    {"tray-brush.png", kTip, Target::Mouth, 0, Follow::Finger, false, Work::Brushing},
    {"water-hose.png", kTip, Target::Foam, 0, Follow::Hose, true, Work::Rinsing},
    {"water-sucking.png", kTip, Target::Drool, 0, Follow::Suction, true, Work::Suction},
};
constexpr Row kBrushRows[] = {
    {"green-dirt-remover.png", kTip, Target::Dirt, 0, Follow::Finger, false, Work::Scraping},
    {"green-dirt-remover.png", kTip, Target::Dirt, 1, Follow::Finger, false, Work::Scraping},
    {"green-dirt-remover.png", kTip, Target::Dirt, 2, Follow::Finger, false, Work::Scraping},
    {"green-dirt-remover.png", kTip, Target::Dirt, 3, Follow::Finger, false, Work::Scraping},
    {"tray-brush.png", kTip, Target::Mouth, 0, Follow::Finger, false, Work::Brushing},
    {"water-hose.png", kTip, Target::Foam, 0, Follow::Hose, true, Work::Rinsing},
    {"water-sucking.png", kTip, Target::Drool, 0, Follow::Suction, true, Work::Suction},
    {"bleaching-machine-tray.png", kLight, Target::Mouth, 0, Follow::Finger, false,
     Work::Bleaching},
};

const char* describe(Target t) {
    switch (t) {
        case Target::Mouth:
            return "mouth";
        case Target::Foam:
            return "foam";
        case Target::Drool:
            return "drool";
        case Target::Dirt:
            return "dirt";
    }
    return "?";
}

using play::childShowing;
using play::childShowingPrefix;
using play::screenBox;

// The touch points (screen coordinates) from which the held tool's tip meets the target,
// inside the window and within the tool's height limit; empty when there are none.
struct Reach {
    bool found = false;
    mx::Rect touches;
};

Reach reachFrom(const mx::Node* tool, const mx::Node* tip, const mx::Rect& target, Follow follow,
                bool heightLimit, mx::Size win) {
    // Rectangle A moves with the tool: find the tool positions that make it meet the target.
    const mx::Rect a = helping::rectangleA(tool, tip);
    const mx::Vec2 p = tool->getPosition();
    float x0 = p.x + target.minX() - a.maxX();
    float x1 = p.x + target.maxX() - a.minX();
    float y0 = p.y + target.minY() - a.maxY();
    float y1 = p.y + target.maxY() - a.minY();
    // The tool stands at touch + offset.
    const mx::Size box = tool->getBoundingBox().size;
    mx::Vec2 offset;
    switch (follow) {
        case Follow::Finger:
            break;
        case Follow::Hose:
            offset = {20.0f / 728.0f * win.width, -140.0f / 1024.0f * win.height};
            break;
        case Follow::Suction:
            offset = {-0.2f * box.width, -0.22f * box.height};
            break;
    }
    x0 -= offset.x;
    x1 -= offset.x;
    y0 -= offset.y;
    y1 -= offset.y;
    if (heightLimit) {
        y1 = std::min(y1, 0.51f * win.height - 0.38f * box.height - offset.y);
    }
    // A finger inside the window, a pixel clear of its edges.
    x0 = std::max(x0, 1.0f);
    y0 = std::max(y0, 1.0f);
    x1 = std::min(x1, win.width - 1.0f);
    y1 = std::min(y1, win.height - 1.0f);
    Reach r;
    r.found = x0 <= x1 && y0 <= y1;
    if (r.found) {
        r.touches = {x0, y0, x1 - x0, y1 - y0};
    }
    return r;
}

class ToolGeometry : public ::testing::TestWithParam<Window> {
  protected:
    void open(mx::ScenePtr (*scene)()) {
        h.launch(GetParam().width, GetParam().height);
        h.step(0.1);
        mx::Director::get().replaceScene(scene());
        h.step(0.1);
        win = h.director().getWinSize();
    }

    BrushingTools* screen() { return h.screen<BrushingTools>(); }

    mx::Node* only(const std::string& file) {
        std::vector<mx::Node*> nodes = h.findTexture(file);
        EXPECT_EQ(nodes.size(), 1u) << file;
        return nodes.empty() ? nullptr : nodes.front();
    }

    // Steps until touch is on and the tools shown rest in the tray (at most 6 s).
    void settle(const char* tool) {
        for (int i = 0; i < 360; ++i) {
            mx::Node* node = only(tool);
            BrushingTools* s = screen();
            if (s && s->isTouchEnabled() && node && node->isShown() &&
                node->getNumberOfRunningActions() == 0) {
                h.step(0.1);  // the other tools may still be sliding in
                return;
            }
            h.stepFrames(1);
        }
        ADD_FAILURE() << tool << " never came to rest in the tray";
    }

    void touchAt(mx::TouchPhase phase, mx::Vec2 screenPoint) {
        mx::Vec2 v = h.director().convertToView(screenPoint);
        h.touch(phase, v.x, v.y);
    }

    mx::Rect targetOf(const Row& row) {
        mx::Node* character = h.findTexture("character-1.png").front();
        mx::Node* mouth = childShowingPrefix(character, "mouth-");
        switch (row.target) {
            case Target::Mouth:
                return helping::rectangleA(character, mouth);
            case Target::Foam:
                return only("brush-foam.png")->getBoundingBox();
            case Target::Drool:
                return only("water-drool.png")->getBoundingBox();
            case Target::Dirt:
                return dirtTargets.at(row.dirt);
        }
        return {};
    }

    // The four dirt spots in the order the screen numbers them.
    mx::Node* dirt(int i) {
        std::vector<mx::Node*> spots = h.findTexture("green-drit.png");
        std::vector<mx::Node*> wide = h.findTexture("green-dirt-2.png");
        spots.insert(spots.end(), wide.begin(), wide.end());
        return i < int(spots.size()) ? spots[i] : nullptr;
    }

    // The dirt spots' rectangles A where they sit on the teeth, before any is scraped off.
    void recordDirt() {
        mx::Node* mouth = childShowingPrefix(h.findTexture("character-1.png").front(), "mouth-");
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(dirt(i));
            dirtTargets.push_back(helping::rectangleA(mouth, dirt(i)));
            dirtPlaces.push_back(dirt(i)->getPosition());
        }
    }

    bool scraped(int i) {
        mx::Node* spot = dirt(i);
        return spot->getNumberOfRunningActions() > 0 || spot->getPosition().x != dirtPlaces[i].x ||
               spot->getPosition().y != dirtPlaces[i].y;
    }

    // Whether the game has registered the tool's work on its target.
    bool worked(const Row& row, mx::Node* tool, int brushBefore, int waterBefore) {
        switch (row.work) {
            case Work::Brushing:
                return screen()->brushCounter() > brushBefore;
            case Work::Rinsing:
                return screen()->waterCounter() > waterBefore;
            case Work::Suction:
            case Work::Bleaching:
                return tool->getNumberOfRunningActions() > 0;
            case Work::Scraping:
                return scraped(row.dirt);
        }
        return false;
    }

    bool finished(const Row& row) {
        switch (row.work) {
            case Work::Brushing:
                return screen()->brushDone();
            case Work::Rinsing:
                return screen()->waterDone();
            default:
                return true;
        }
    }

    // Grabs the row's tool by its visible part, checks the reach from the node tree, then
    // drags it to the middle of the reach and works there until the game has counted it.
    void play(const Row& row) {
        SCOPED_TRACE(std::string(row.tool) + " -> " + describe(row.target) + " " +
                     std::to_string(row.dirt));
        if (row.target == Target::Dirt && scraped(row.dirt)) {
            // Scraped off on the way to an earlier spot: the reach alone is left to check.
            mx::Node* tool = only(row.tool);
            ASSERT_TRUE(tool);
            mx::Node* tip = childShowing(tool, row.tip);
            ASSERT_TRUE(tip);
            EXPECT_TRUE(
                reachFrom(tool, tip, targetOf(row), row.follow, row.heightLimit, win).found);
            return;
        }
        settle(row.tool);
        mx::Node* tool = only(row.tool);
        ASSERT_TRUE(tool);
        mx::Node* tip = childShowing(tool, row.tip);
        ASSERT_TRUE(tip) << "no hit sprite " << row.tip;

        const mx::Rect window{0, 0, win.width, win.height};
        const mx::Rect visible = intersection(screenBox(tool), window);
        const float side = kGrabSide * tool->getScaleX() / kReferenceScale;
        EXPECT_GE(visible.size.width, side) << "visible " << str(visible);
        EXPECT_GE(visible.size.height, side) << "visible " << str(visible);
        const mx::Vec2 grab{visible.midX(), visible.midY()};
        touchAt(mx::TouchPhase::Began, grab);
        ASSERT_EQ(screen()->heldTool(), tool) << "a touch at the visible part's centre";

        // The held picture is on now (the brush swaps to its in-use picture).
        const mx::Rect target = targetOf(row);
        const Reach reach = reachFrom(tool, tip, target, row.follow, row.heightLimit, win);
        ASSERT_TRUE(reach.found) << "tip " << str(helping::rectangleA(tool, tip)) << ", target "
                                 << str(target);
        const mx::Vec2 aim{reach.touches.midX(), reach.touches.midY()};

        const int brushBefore = screen()->brushCounter();
        const int waterBefore = screen()->waterCounter();
        constexpr int kSteps = 20;
        bool hit = false;
        for (int i = 1; i <= kSteps; ++i) {
            float f = float(i) / kSteps;
            h.stepFrames(1);
            touchAt(mx::TouchPhase::Moved,
                    {grab.x + (aim.x - grab.x) * f, grab.y + (aim.y - grab.y) * f});
        }
        for (int i = 0; i < 400 && !(hit && finished(row)); ++i) {
            hit = hit || worked(row, tool, brushBefore, waterBefore);
            if (!(hit && finished(row))) {
                h.stepFrames(1);
                touchAt(mx::TouchPhase::Moved, {aim.x + float(i % 2), aim.y});
            }
        }
        EXPECT_TRUE(hit) << "dragged to " << aim.x << ", " << aim.y << " (touches "
                         << str(reach.touches) << ")";
        EXPECT_TRUE(finished(row));
        h.stepFrames(1);
        touchAt(mx::TouchPhase::Ended, aim);
        if (row.work == Work::Suction) {
            h.step(1.3);
            EXPECT_TRUE(screen()->suctionDone());
        }
    }

    Harness h;
    mx::Size win;
    std::vector<mx::Rect> dirtTargets;
    std::vector<mx::Vec2> dirtPlaces;
};

TEST_P(ToolGeometry, CleaningToolsAreGrabbableAndReachTheirTargets) {
    open(&CleanBrace::scene);
    ASSERT_TRUE(h.screen<CleanBrace>());
    for (const Row& row : kCleanRows) {
        play(row);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_P(ToolGeometry, BrushingScreenToolsAreGrabbableAndReachTheirTargets) {
    open(&BrushBrace::scene);
    ASSERT_TRUE(h.screen<BrushBrace>());
    recordDirt();
    for (const Row& row : kBrushRows) {
        play(row);
        if (HasFatalFailure()) {
            return;
        }
    }
    // The machine's light blinks four times on the mouth, then the teeth are white.
    h.step(5.0);
    EXPECT_EQ(h.screen<BrushBrace>()->lightBlinks(), 4);
    EXPECT_EQ(h.screen<BrushBrace>()->toolPhase(), BrushBrace::Stage::Leaving);
}

INSTANTIATE_TEST_SUITE_P(Windows, ToolGeometry, kWindowSizes, windowName);

// The pupils go behind the portrait at fixed fractions of it: each must fall in an eye
// hole that it covers completely, with the closed lids over the same place.
struct EyeCase {
    int patient;
    mx::Vec2 left;
    mx::Vec2 right;
};

class EyeHoles : public ::testing::TestWithParam<EyeCase> {};

TEST_P(EyeHoles, PupilsFillTheEyeHolesOfThePortrait) {
    const EyeCase& c = GetParam();
    Harness h;
    h.launch(768, 1024);
    h.director().store().setInt("characerSelect", c.patient);
    mx::Director::get().replaceScene(CleanBrace::scene());
    h.step(0.2);

    const std::string n = std::to_string(c.patient);
    std::vector<mx::Node*> found = h.findTexture("character-" + n + ".png");
    ASSERT_EQ(found.size(), 1u);
    const mx::Node* character = found.front();
    const mx::Size size = character->getContentSize();
    std::optional<mx::Image> portrait = decodeContent(h.contentDir(), "character-" + n + ".png");
    std::optional<mx::Image> lids =
        decodeContent(h.contentDir(), "character-" + n + "-eye-close.png");
    ASSERT_TRUE(portrait && lids);
    EXPECT_EQ(lids->width, portrait->width);
    EXPECT_EQ(lids->height, portrait->height);

    const struct {
        const char* file;
        mx::Vec2 at;
    } eyes[] = {{"-puple-left.png", c.left}, {"-puple-rite.png", c.right}};
    std::vector<mx::Rect> pupils;
    for (const auto& eye : eyes) {
        SCOPED_TRACE(eye.file);
        const mx::Node* pupil = childShowing(character, "character-" + n + eye.file);
        ASSERT_TRUE(pupil);
        const mx::Vec2 centre = pupil->getPosition();
        EXPECT_NEAR(centre.x, eye.at.x * size.width, 0.01f);
        EXPECT_NEAR(centre.y, eye.at.y * size.height, 0.01f);
        EXPECT_EQ(pupil->getLocalZOrder(), -1);
        const mx::Rect box = pupil->getBoundingBox();
        EXPECT_GE(box.minX(), 0.0f);
        EXPECT_LE(box.maxX(), size.width);
        EXPECT_GE(box.minY(), 0.0f);
        EXPECT_LE(box.maxY(), size.height);
        EXPECT_EQ(alphaAt(*portrait, centre.x, centre.y), 0) << "no hole at the pupil";
        EXPECT_GT(alphaAt(*lids, centre.x, centre.y), 200) << "no lid over the pupil";
        pupils.push_back(box);
    }
    // Around the eyes, everything see-through lies on a pupil, so no background shows.
    auto onAPupil = [&pupils](mx::Vec2 p) {
        return std::any_of(pupils.begin(), pupils.end(),
                           [p](const mx::Rect& box) { return box.containsPoint(p); });
    };
    for (const mx::Rect& box : pupils) {
        int uncovered = 0;
        const float margin = 0.5f * std::max(box.size.width, box.size.height);
        for (float y = box.minY() - margin; y <= box.maxY() + margin; y += 1.0f) {
            for (float x = box.minX() - margin; x <= box.maxX() + margin; x += 1.0f) {
                if (alphaAt(*portrait, x, y) < 128 && !onAPupil({x, y})) {
                    ++uncovered;
                }
            }
        }
        EXPECT_EQ(uncovered, 0) << "see-through pixels around the pupil at " << box.midX() << ", "
                                << box.midY();
    }
}

INSTANTIATE_TEST_SUITE_P(Patients, EyeHoles,
                         ::testing::Values(EyeCase{1, {0.394f, 0.699f}, {0.6f, 0.699f}},
                                           EyeCase{2, {0.4f, 0.686f}, {0.585f, 0.686f}}),
                         [](const ::testing::TestParamInfo<EyeCase>& info) {
                             return "Patient" + std::to_string(info.param.patient);
                         });

}  // namespace
}  // namespace molarix
