// Touch dispatch: menus take the touches that begin on their items, layers get
// the rest while their touch handling is on, and the back key reaches the layers
// that listen for it.
#include <gtest/gtest.h>

#include "engine/core/Menu.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx::testing {
namespace {

using Names = std::vector<std::string>;

// A screen with a touch-enabled layer and one 100 x 60 button centred at (200, 300)
// in screen space, that is (200, 724) in view coordinates.
class TouchDispatchTest : public HeadlessDirectorTest {
  protected:
    // The fixture's own SetUp comes first, and both pictures are written before the menu item that
    // names them is created. The menu sits in the layer at order 5, so a test can put another menu
    // above it.
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        writePng("button.png", 100, 60);
        writePng("button-down.png", 100, 60, 0, 0, 0);
        auto scene = probeScene("Screen", &layer);
        layer->setTouchEnabled(true);
        menu = layer->addChild(Menu::create(), 5);
        item = menu->addChild(
            MenuItemImage::create("button.png", "button-down.png", [this](MenuItem*) { ++fired; }));
        item->setPosition(200, 300);
        director().runWithScene(std::move(scene));
    }

    // Sends a single touch in view coordinates. Its id defaults to 0, which is the number after
    // the colon in the layer's recorded calls, as in "began:0".
    void touch(TouchPhase phase, Vec2 view, int id = 0) {
        director().handleTouches(phase, {{id, view}});
    }

    // These raw pointers reach into the tree that the running scene owns, so they hold only while
    // that scene and the node itself are still there.
    ProbeLayer* layer = nullptr;
    Menu* menu = nullptr;
    MenuItemImage* item = nullptr;
    int fired = 0;
};

// One finger's path with the number of callbacks it should cause. Empty layerCalls mean that the
// menu kept the whole touch and the layer heard none of it.
struct Gesture {
    const char* name;
    std::vector<std::pair<TouchPhase, Vec2>> steps;
    int fired;
    Names layerCalls;
};
void PrintTo(const Gesture& g, std::ostream* os) {
    *os << g.name;
}

class Gestures : public TouchDispatchTest, public ::testing::WithParamInterface<Gesture> {};

// Whatever the path, the item must end up unselected, so a slide off the button may not leave it
// looking pressed.
TEST_P(Gestures, MenuTakesTouchesThatBeginOnItsItem) {
    for (const auto& [phase, at] : GetParam().steps) {
        touch(phase, at);
    }
    EXPECT_EQ(fired, GetParam().fired);
    EXPECT_EQ(layer->calls, GetParam().layerCalls);
    EXPECT_FALSE(item->isSelected());
}

constexpr auto B = TouchPhase::Began;
constexpr auto M = TouchPhase::Moved;
constexpr auto E = TouchPhase::Ended;
// The button's centre: y runs the other way in the view, which is 1024 high, so 1024 - 300 = 724.
constexpr Vec2 kOn{200, 724};
// The button covers x from 150 to 250 and y from 694 to 754 in the view, so this point lies one
// pixel inside on both axes.
constexpr Vec2 kEdge{249, 695};  // inside, a pixel from the corner
constexpr Vec2 kOff{400, 300};

// The touch belongs to whoever had it at its beginning, and the button fires only if the finger is
// on it at the lift. Sliding off and back therefore still fires, while a touch begun outside stays
// with the layer even when it ends on the button. LiftOffWithoutMove shows that the position of
// the lift itself counts, with no move before it.
INSTANTIATE_TEST_SUITE_P(
    Touches, Gestures,
    ::testing::Values(Gesture{"TapOnItem", {{B, kOn}, {E, kOn}}, 1, {}},
                      Gesture{"TapOnItemEdge", {{B, kEdge}, {E, kEdge}}, 1, {}},
                      Gesture{"SlideOffAndLift", {{B, kOn}, {M, kOff}, {E, kOff}}, 0, {}},
                      Gesture{"SlideOffAndBack", {{B, kOn}, {M, kOff}, {M, kOn}, {E, kOn}}, 1, {}},
                      Gesture{"LiftOffWithoutMove", {{B, kOn}, {E, kOff}}, 0, {}},
                      Gesture{"BeginOffSlideOn",
                              {{B, kOff}, {M, kOn}, {E, kOn}},
                              0,
                              {"began:0", "moved:0", "ended:0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ways to make the button unreachable: the touch then goes to the layer.
struct Blocker {
    const char* name;
    // Gets the menu and the item of the running scene, and changes them before the first touch is
    // sent.
    std::function<void(Menu*, MenuItemImage*)> apply;
};
void PrintTo(const Blocker& b, std::ostream* os) {
    *os << b.name;
}

class Unreachable : public TouchDispatchTest, public ::testing::WithParamInterface<Blocker> {};

// A button that can't be reached must not swallow the touch either: the layer has to see both its
// beginning and its end.
TEST_P(Unreachable, ButtonTakesNoTouch) {
    GetParam().apply(menu, item);
    touch(B, kOn);
    touch(E, kOn);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(layer->calls, (Names{"began:0", "ended:0"}));
}

// In HiddenAncestor the menu's parent is the touch layer itself. Hiding it puts the button out of
// reach, yet the layer still gets the touches, since its own visibility doesn't stop them.
INSTANTIATE_TEST_SUITE_P(
    Touches, Unreachable,
    ::testing::Values(
        Blocker{"HiddenItem", [](Menu*, MenuItemImage* i) { i->setVisible(false); }},
        Blocker{"HiddenMenu", [](Menu* m, MenuItemImage*) { m->setVisible(false); }},
        Blocker{"HiddenAncestor",
                [](Menu* m, MenuItemImage*) { m->getParent()->setVisible(false); }},
        Blocker{"DisabledItem", [](Menu*, MenuItemImage* i) { i->setEnabled(false); }},
        Blocker{"DisabledMenu", [](Menu* m, MenuItemImage*) { m->setEnabled(false); }},
        // Scaled to nothing, the button has no inside: a tap anywhere misses it.
        Blocker{"ItemScaledToNothing", [](Menu*, MenuItemImage* i) { i->setScale(0); }},
        Blocker{"MenuScaledToNothing", [](Menu* m, MenuItemImage*) { m->setScale(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The item holds two pictures and shows one at a time. The choice follows the finger on every
// move, and the lift brings the normal picture back.
TEST_F(TouchDispatchTest, PressedPictureShowsWhileTheFingerIsOnTheButton) {
    touch(B, kOn);
    EXPECT_TRUE(item->isSelected());
    EXPECT_FALSE(item->normalImage()->isVisible());
    EXPECT_TRUE(item->selectedImage()->isVisible());
    touch(M, kOff);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->normalImage()->isVisible());
    touch(M, kOn);
    EXPECT_TRUE(item->isSelected());
    touch(E, kOn);
    EXPECT_TRUE(item->normalImage()->isVisible());
    EXPECT_FALSE(item->selectedImage()->isVisible());
}

// The second button is centred at x 220 and covers 170 to 270, so the tap at 200 lies on both.
// Order 9 beats order 5, and the lower button must not fire as well.
TEST_F(TouchDispatchTest, TopmostMenuWinsWhereButtonsOverlap) {
    int upperFired = 0;
    auto* upper = layer->addChild(Menu::create(), 9);
    upper->addChild(MenuItemImage::create("button.png", "", [&](MenuItem*) { ++upperFired; }))
        ->setPosition(220, 300);
    touch(B, kOn);
    touch(E, kOn);
    EXPECT_EQ(upperFired, 1);
    EXPECT_EQ(fired, 0);
}

// Touches in one set are sorted out one by one. Touch 1 goes to the button, and the layer is
// called with touch 2 alone in every phase.
TEST_F(TouchDispatchTest, OnlyTheTouchOnTheButtonIsTakenFromASet) {
    director().handleTouches(B, {{1, kOn}, {2, kOff}});
    director().handleTouches(M, {{1, kOn}, {2, kOff}});
    director().handleTouches(E, {{1, kOn}, {2, kOff}});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(layer->calls, (Names{"began:2", "moved:2", "ended:2"}));
}

// The flag is looked at in each phase and not remembered from the beginning of the touch. A layer
// switched on in mid-touch therefore gets an end without a beginning, and its handlers must cope
// with that.
TEST_F(TouchDispatchTest, LayerWithTouchHandlingOffGetsNothing) {
    layer->setTouchEnabled(false);
    touch(B, kOff);
    touch(M, kOff);
    layer->setTouchEnabled(true);
    touch(E, kOff);
    EXPECT_EQ(layer->calls, Names{"ended:0"});
}

// Unlike a menu, a layer doesn't keep a touch to itself: the outer and the inner layer both get
// it. The third layer never turns touch handling on, so it also shows that the default is off.
TEST_F(TouchDispatchTest, EveryListeningLayerGetsTheTouchInTreeOrder) {
    ProbeLayer* second = layer->addChild(make<ProbeLayer>("Inner"));
    second->setTouchEnabled(true);
    ProbeLayer* deaf = layer->addChild(make<ProbeLayer>("Deaf"));
    touch(B, kOff);
    EXPECT_EQ(layer->calls, Names{"began:0"});
    EXPECT_EQ(second->calls, Names{"began:0"});
    EXPECT_TRUE(deaf->calls.empty());
}

// The callback takes away the menu that holds the very item being dispatched, so the dispatch must
// survive losing both.
TEST_F(TouchDispatchTest, ButtonMayRemoveItsMenuFromItsCallback) {
    item->setCallback([this](MenuItem*) {
        ++fired;
        menu->removeFromParent();
    });
    // A weak pointer watches the item without keeping it alive. It must have expired after the
    // lift, when `item` and `menu` no longer point at anything.
    std::weak_ptr<Node> weakItem = item->shared_from_this();
    touch(B, kOn);
    touch(E, kOn);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weakItem.expired());
    // With the menu gone, the same spot falls through to the layer.
    touch(B, kOn);
    EXPECT_EQ(layer->calls, Names{"began:0"});
}

// The handler runs inside the old scene's dispatch, and the change is in place after one frame.
// The test then drops its own reference, so the new scene must live on without it. From there
// `layer` must not be used.
TEST_F(TouchDispatchTest, LayerMayReplaceTheSceneFromItsHandler) {
    ProbeLayer* next = nullptr;
    ScenePtr nextScene = probeScene("Next", &next);
    layer->onBegan = [&](const Touches&) { Director::get().replaceScene(nextScene); };
    touch(B, kOff);
    frames(1);
    nextScene.reset();
    EXPECT_EQ(director().getRunningScene()->className(), "Next");
    touch(E, kOff);  // the old layer is gone; nothing breaks
}

// Lifting touch 1 fires the callback, which starts the fade before touch 2 has been passed on. The
// layer thus hears touch 2 begin but not end.
TEST_F(TouchDispatchTest, ButtonThatStartsAFadeEndsTheDispatch) {
    item->setCallback([](MenuItem*) { Director::get().replaceScene(Scene::create(), 1.0f); });
    director().handleTouches(B, {{1, kOn}, {2, kOff}});
    director().handleTouches(E, {{1, kOn}, {2, kOff}});
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(layer->calls, Names{"began:2"}) << "the fade hides the rest of the set";
}

// Starting a fade cancels the press at once, without waiting for a frame, and the later lift must
// not fire the callback.
TEST_F(TouchDispatchTest, FadeUnpressesAHeldButton) {
    touch(B, kOn);
    ASSERT_TRUE(item->isSelected());
    director().replaceScene(Scene::create(), 1.0f);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->normalImage()->isVisible());
    touch(E, kOn);
    EXPECT_EQ(fired, 0);
}

// The keypad is off until a layer asks for it, so the first press reaches nobody. Switching it on
// for the parent doesn't switch it on for its child.
TEST_F(TouchDispatchTest, BackKeyReachesLayersWithTheKeypadOn) {
    ProbeLayer* other = layer->addChild(make<ProbeLayer>("Overlay"));
    director().handleBackKey();
    EXPECT_EQ(layer->backs, 0);
    layer->setKeypadEnabled(true);
    director().handleBackKey();
    EXPECT_EQ(layer->backs, 1);
    EXPECT_EQ(other->backs, 0);
}

// The count stays at 1 after two presses, so a second press can't start another scene change while
// the first is under way.
TEST_F(TouchDispatchTest, BackKeyMayFadeToAnotherScene) {
    layer->setKeypadEnabled(true);
    layer->onBack = [] { Director::get().replaceScene(Scene::create(), 1.0f); };
    director().handleBackKey();
    EXPECT_TRUE(director().isInTransition());
    director().handleBackKey();  // ignored during the fade
    EXPECT_EQ(layer->backs, 1);
}

}  // namespace
}  // namespace mx::testing
