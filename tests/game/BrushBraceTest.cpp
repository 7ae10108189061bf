// The brushing-and-bleaching visit played by touch: the dirt remover, the brushing
// tools, the bleaching machine with its light, and how the screen leaves.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/ParticleSystem.h"
#include "game/layout/helping.h"
#include "game/treatment/BrushBrace.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

// Where the infection spots stand, as fractions of the mouth, for layout 1 to 3: the
// first and the last spot of each layout are enough to tell the layouts apart.
struct SpotCheck {
    // The picture by which the spot is found among the mouth's children.
    const char* file;
    // Indexed by the stored layout number minus 1. No single coordinate is enough: layouts 1 and 3
    // share the first spot's height of 0.68, and layouts 1 and 2 share the last spot's 0.28
    // across.
    mx::Vec2 at[3];
};
constexpr SpotCheck kSpotChecks[] = {
    {"drill-infection-2.png", {{0.4f, 0.68f}, {0.28f, 0.38f}, {0.65f, 0.68f}}},
    {"injection-dirt-2.png", {{0.28f, 0.32f}, {0.28f, 0.78f}, {0.3f, 0.78f}}},
};

// The helpers build on one another and must run in this order: playToTheMachine (which calls
// scrapeAll), startBleaching, waitForTheBleaching. SetUp ends with the remover ready to grab. A
// failed ASSERT inside a helper returns from that helper only.
class BrushBraceTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // 9 lies outside the layouts 1 to 3 that the bleaching stores, so a value still at 9
        // proves that nothing has been written yet.
        h.director().store().setInt("rand", 9);
        screen = openScreen<BrushBrace>(h, 1, 1);
        ASSERT_NE(screen, nullptr);
        h.step(1.3);  // the remover is in and touch is on
        ASSERT_TRUE(screen->isTouchEnabled());
        remover = only(h, "green-dirt-remover.png");
        machine = only(h, "bleaching-machine-tray.png");
        mouth = only(h, "mouth-dirt-open.png");
        character = only(h, "character-1.png");
        // The spots are kept in the order of the mouth's children. The scraping test relies on it:
        // dirt[2] and dirt[3] are the two lower ones.
        for (const auto& child : mouth->getChildren()) {
            auto* sprite = dynamic_cast<mx::Sprite*>(child.get());
            if (sprite && (sprite->getTextureFile() == "green-drit.png" ||
                           sprite->getTextureFile() == "green-dirt-2.png")) {
                dirt.push_back(sprite);
            }
        }
        ASSERT_EQ(dirt.size(), 4u);
    }

    // Scrapes with one move per spot, which is enough because a move takes a spot as soon as the
    // blade reaches it. The sounds are counted before the lift, since the end of the touch is what
    // moves the visit on to the brushing.
    void scrapeAll() {
        Hand hand(h, remover);
        hand.grab();
        hand.calibrate();
        for (mx::Node* spot : dirt) {
            hand.moveOver(rectangleACentre(mouth, spot), 1);
        }
        ASSERT_EQ(effectCount(h, "greenDirtRemover.mp3"), 4);
        hand.lift();
        h.step(0.5 + 2.5 + 0.6);  // remover out; brush, hose and suction in; touch on
    }

    // Plays up to the machine standing in the tray, touch on.
    void playToTheMachine() {
        scrapeAll();
        ASSERT_EQ(screen->toolPhase(), BrushBrace::Stage::Brushing);
        brushRinseAndDry(h, findBrushing(h, "character-1.png", "mouth-dirt-open.png"));
        // 3.1 s in all for the suction to finish, the brushing tools to leave and the machine to
        // come in. The checks below fail if the screen's timing grows beyond that.
        h.step(1.3 + 0.5 + 0.6 + 0.7);
        ASSERT_EQ(screen->toolPhase(), BrushBrace::Stage::Bleaching);
        ASSERT_TRUE(machine->isShown());
        ASSERT_TRUE(screen->isTouchEnabled());
    }

    // Grabs the machine and puts its light on the mouth; the finger stays down.
    Hand startBleaching() {
        Hand hand(h, machine, childShowing(machine, "bleaching-machine-lite.png"));
        hand.grab();
        // EXPECT and not ASSERT here: a fatal check returns without a value, which a function
        // returning a Hand cannot do.
        EXPECT_EQ(screen->heldTool(), machine);
        hand.calibrate();
        hand.moveOver(rectangleACentre(character, mouth), 1);
        EXPECT_FALSE(screen->isTouchEnabled());
        return hand;
    }

    // Runs frames until the bleaching is over; "rand" must keep its old value until then.
    void waitForTheBleaching() {
        // At most 600 frames, so a bleaching that never ends fails the check below instead of
        // hanging. The stored value is checked before each step, so it may change only on the very
        // frame that turns the stage to Leaving.
        for (int frame = 0; frame < 600 && screen->toolPhase() != BrushBrace::Stage::Leaving;
             ++frame) {
            ASSERT_EQ(h.director().store().getInt("rand"), 9);
            h.stepFrames(1);
        }
        ASSERT_EQ(screen->toolPhase(), BrushBrace::Stage::Leaving);
    }

    // Borrowed from the screen's node tree, not owned. The tests read them only while BrushBrace
    // is still the running scene.
    BrushBrace* screen = nullptr;
    mx::Node* remover = nullptr;
    mx::Node* machine = nullptr;
    mx::Node* mouth = nullptr;
    mx::Node* character = nullptr;
    std::vector<mx::Node*> dirt;
};

TEST_F(BrushBraceTest, AVisitPlaysThroughByTouchAndStoresTheLayoutAtTheEndOfTheBleaching) {
    playToTheMachine();
    EXPECT_EQ(h.director().store().getInt("rand"), 9);
    Hand hand = startBleaching();
    EXPECT_EQ(effectCount(h, "energizedTrim.mp3"), 1);
    waitForTheBleaching();

    EXPECT_EQ(screen->lightBlinks(), 4);
    auto* sprite = dynamic_cast<mx::Sprite*>(machine);
    EXPECT_EQ(sprite->getTextureFile(), "bleaching-machine-green.png");
    EXPECT_EQ(dynamic_cast<mx::Sprite*>(mouth)->getTextureFile(), "mouth-1.png");
    const int layout = h.director().store().getInt("rand");
    // These two must stop the test, because the layout is used as an index below: an unwritten 9
    // would read at[8] of an array of three.
    ASSERT_GE(layout, 1);
    ASSERT_LE(layout, 3);
    const mx::Size mouthSize = mouth->getContentSize();
    for (const SpotCheck& check : kSpotChecks) {
        mx::Node* spot = childShowing(mouth, check.file);
        ASSERT_NE(spot, nullptr) << check.file;
        // The fractions turn into positions within the mouth. For layout 2 the first spot belongs
        // at 0.28 of the mouth's width and 0.38 of its height.
        mx::Vec2 at = check.at[layout - 1];
        EXPECT_FLOAT_EQ(spot->getPositionX(), at.x * mouthSize.width) << check.file;
        EXPECT_FLOAT_EQ(spot->getPositionY(), at.y * mouthSize.height) << check.file;
    }
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), 5) << "one sparkle for each slot";

    h.step(1.1);
    EXPECT_TRUE(screen->isTouchEnabled()) << "touch comes back 1.0 s after the bleaching";
    hand.lift();
    // The two steps bracket the change of screen: 1.0 s after the lift the visit is still showing,
    // and by 1.2 s the drilling has taken over.
    h.step(1.0);
    EXPECT_EQ(h.sceneName(), "BrushBrace");
    h.step(0.2);
    EXPECT_EQ(h.sceneName(), "DrillBrace");
    ASSERT_EQ(countHost(h, "finishFlurry"), 1);
    EXPECT_NE(h.hostMessages("finishFlurry")[0].find("\"Molarix - BrushBrace\""),
              std::string::npos);
}

TEST_F(BrushBraceTest, TheBleachingRunsOnceEvenIfTheFingerStaysOnTheMouth) {
    playToTheMachine();
    Hand hand = startBleaching();
    waitForTheBleaching();
    const int layout = h.director().store().getInt("rand");
    h.step(1.1);
    ASSERT_TRUE(screen->isTouchEnabled());
    // Fifteen more overlapping moves with touch back on, each of which could start the light again
    // if the screen did not remember that the bleaching is done.
    for (int i = 0; i < 3; ++i) {
        hand.calibrate();
        hand.moveOver(rectangleACentre(character, mouth), 5);
    }
    // Gives a wrongly restarted light time to show up in the blink count or as a scheduled
    // "lightOff".
    h.step(0.6);
    EXPECT_EQ(effectCount(h, "energizedTrim.mp3"), 1);
    EXPECT_EQ(screen->lightBlinks(), 4);
    EXPECT_FALSE(screen->isScheduled("lightOff"));
    // A second run could happen to store the same layout, so this only backs up the sound and
    // blink counts above.
    EXPECT_EQ(h.director().store().getInt("rand"), layout);
    hand.lift();
    h.step(1.2);
    EXPECT_EQ(h.sceneName(), "DrillBrace");
}

TEST_F(BrushBraceTest, AfterTheBleachingANewTouchAnywhereLeadsOnWithTheMachineLeavingTheMouth) {
    playToTheMachine();
    Hand hand = startBleaching();
    hand.lift();  // touch is off during the bleaching: this end is not seen
    waitForTheBleaching();
    EXPECT_EQ(screen->heldTool(), machine);
    h.step(1.1);
    const mx::Size win = h.director().getWinSize();
    mx::Vec2 onMouth = machine->getPosition();
    // The touch is placed by the window and not by the machine, to show that it need not hit the
    // tool. From here the machine rests for at least 0.4 s, is below its old place by 1.0 s, and
    // the screen has changed by 1.2 s.
    touchAt(h, mx::TouchPhase::Began, {0.8f * win.width, 0.6f * win.height});
    h.step(0.4);
    EXPECT_EQ(machine->getPosition(), onMouth) << "the machine stays on the mouth";
    EXPECT_FALSE(screen->isTouchEnabled());
    h.step(0.6);
    EXPECT_LT(machine->getPositionY(), onMouth.y) << "then slides down";
    h.step(0.2);
    EXPECT_EQ(h.sceneName(), "DrillBrace");
    EXPECT_EQ(countHost(h, "finishFlurry"), 1);
}

TEST_F(BrushBraceTest, HiddenToolsTakeNoTouch) {
    const mx::Size win = h.director().getWinSize();
    auto* brush = only(h, "tray-brush.png");
    auto* hose = only(h, "water-hose.png");
    ASSERT_FALSE(hose->isVisible());
    // Put the hidden tools where the finger goes: in the middle, and over the remover.
    mx::Vec2 middle{0.5f * win.width, 0.6f * win.height};
    // If the hidden hose took this touch, it would either be picked or, being out of turn, make
    // the brush bounce. Both are checked.
    hose->setPosition(middle);
    touchAt(h, mx::TouchPhase::Began, middle);
    h.stepFrames(1);
    EXPECT_EQ(screen->heldTool(), nullptr);
    EXPECT_EQ(brush->getNumberOfRunningActions(), 0u) << "nothing bounces";
    touchAt(h, mx::TouchPhase::Ended, middle);
    h.stepFrames(1);

    // With three tools in one place, only visibility can decide which is picked. The machine's
    // picture is checked too, because picking it up swaps the tray picture for the red one.
    machine->setPosition(remover->getPosition());
    brush->setPosition(remover->getPosition());
    Hand hand(h, remover);
    hand.grab();
    EXPECT_EQ(screen->heldTool(), remover);
    EXPECT_EQ(dynamic_cast<mx::Sprite*>(machine)->getTextureFile(), "bleaching-machine-tray.png");
    hand.calibrate();
    EXPECT_NE(remover->getPosition(), machine->getPosition()) << "the remover follows the finger";
    hand.lift();
}

TEST_F(BrushBraceTest, EachMoveScrapesOneSpotAndOnlyTheTouchEndStartsTheBrushing) {
    Hand hand(h, remover);
    hand.grab();
    hand.calibrate();
    // Between the two lower spots the blade reaches both; each move takes one.
    const mx::Vec2 a = rectangleACentre(mouth, dirt[2]);
    // The midpoint of the two lower spots puts both within the blade's reach, so only the rule of
    // one spot per move can keep the second from going at once.
    const mx::Vec2 b = rectangleACentre(mouth, dirt[3]);
    const mx::Vec2 between{(a.x + b.x) / 2, (a.y + b.y) / 2};
    hand.moveOver(between, 1);
    EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 1);
    // Without this check, a single sound could just mean that the second spot was too far away.
    EXPECT_TRUE(helping().childToChildCollision(mouth, dirt[3], remover, tipOf(remover)))
        << "the other spot was in reach on the same move";
    hand.moveOver(between, 1);
    EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 2);
    hand.moveOver(rectangleACentre(mouth, dirt[0]), 1);
    hand.moveOver(rectangleACentre(mouth, dirt[1]), 1);
    EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 4);
    hand.moveOver(between, 3);
    EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 4) << "one sound per spot";
    h.step(2.1);
    for (mx::Node* spot : dirt) {
        EXPECT_LT(spot->getPositionY(), 0.0f) << "a scraped spot slides down out of the mouth";
    }
    // All four spots are gone, yet the stage holds as long as the finger is down.
    EXPECT_EQ(screen->toolPhase(), BrushBrace::Stage::Remover) << "the remover is still in play";
    EXPECT_FALSE(only(h, "tray-brush.png")->isVisible());

    // The touch end is sent directly and no frame is stepped after it, so the stage change and the
    // fireworks are seen as the touch handler left them.
    touchAt(h, mx::TouchPhase::Ended, hand.last());
    EXPECT_EQ(screen->toolPhase(), BrushBrace::Stage::Brushing);
    bool fireworks = false;  // looked at before the next frame, which ends a missing effect
    for (const auto& child : screen->getChildren()) {
        auto* p = dynamic_cast<mx::ParticleSystem*>(child.get());
        fireworks = fireworks || (p && p->getFile() == "doneFirework.plist");
    }
    EXPECT_TRUE(fireworks);
    h.step(0.5 + 0.7 + 0.7);
    EXPECT_TRUE(only(h, "tray-brush.png")->isVisible());
    EXPECT_LT(remover->getPositionY(), 0.0f) << "the remover has left";
}

TEST_F(BrushBraceTest, TheMachineDroppedAwayFromTheMouthGoesBackToTheTray) {
    playToTheMachine();
    const mx::Vec2 home = machine->getPosition();
    const mx::Size win = h.director().getWinSize();
    Hand hand(h, machine, childShowing(machine, "bleaching-machine-lite.png"));
    hand.grab();
    EXPECT_EQ(dynamic_cast<mx::Sprite*>(machine)->getTextureFile(), "bleaching-machine-red.png");
    // Low and near the left edge, well away from the mouth, so the light never meets its target.
    hand.moveTo({0.1f * win.width, 0.25f * win.height});
    hand.lift();
    // The tray picture is back at the lift itself, before the machine has travelled home.
    EXPECT_EQ(dynamic_cast<mx::Sprite*>(machine)->getTextureFile(), "bleaching-machine-tray.png");
    h.step(kSettle);
    EXPECT_EQ(machine->getPosition(), home);
    EXPECT_EQ(effectCount(h, "energizedTrim.mp3"), 0);
    EXPECT_TRUE(screen->isTouchEnabled());
}

// On a tablet's big window the remover's way home from the top corner outlasts its move out
// of the tray; it leaves all the same.
TEST(BrushBraceBigWindow, TheRemoverLeavesEvenWhenItsWayHomeIsLong) {
    // Uses a Harness of its own instead of the fixture, so that the window size can be chosen at
    // launch.
    Harness h;
    h.launch(1536, 2048);
    BrushBrace* screen = openScreen<BrushBrace>(h, 1, 1);
    ASSERT_NE(screen, nullptr);
    h.step(1.3);
    mx::Node* remover = only(h, "green-dirt-remover.png");
    mx::Node* mouth = only(h, "mouth-dirt-open.png");
    std::vector<mx::Node*> spots;
    for (const auto& child : mouth->getChildren()) {
        auto* spot = dynamic_cast<mx::Sprite*>(child.get());
        if (spot && (spot->getTextureFile() == "green-drit.png" ||
                     spot->getTextureFile() == "green-dirt-2.png")) {
            spots.push_back(spot);
        }
    }
    Hand hand(h, remover);
    hand.grab();
    hand.calibrate();
    for (mx::Node* spot : spots) {
        hand.moveOver(rectangleACentre(mouth, spot), 1);
    }
    ASSERT_EQ(effectCount(h, "greenDirtRemover.mp3"), 4);
    // Six units from the right edge and eight from the top of the 1536 x 2048 window, which gives
    // the remover about the longest way home there is.
    hand.moveTo({1530.0f, 2040.0f});
    hand.lift();
    h.step(2.5);
    EXPECT_EQ(screen->toolPhase(), BrushBrace::Stage::Brushing);
    EXPECT_LT(remover->getPositionY(), 0.0f) << "the remover stayed in the tray";
}

// The back key at different moments of the visit; "rand" keeps its old value.
enum class Moment { Scraping, Brushing, Bleaching, Bleached };

// Takes both bases so that the parameterised test can use the fixture's helpers and nodes.
class BrushBraceBackKeyTest : public BrushBraceTest,
                              public ::testing::WithParamInterface<Moment> {};

TEST_P(BrushBraceBackKeyTest, LeavesForTheTitleAndStoresNothing) {
    switch (GetParam()) {
        // The braces are needed: a jump to a later case label may not pass the initialisation of a
        // variable still in scope.
        case Moment::Scraping: {
            Hand hand(h, remover);
            hand.grab();
            hand.calibrate();
            hand.moveOver(rectangleACentre(mouth, dirt.front()), 2);
            break;
        }
        case Moment::Brushing:
            scrapeAll();
            h.step(0.3);
            break;
        case Moment::Bleaching:
            playToTheMachine();
            startBleaching();
            h.step(2.0);
            break;
        case Moment::Bleached:
            playToTheMachine();
            startBleaching();
            waitForTheBleaching();
            // Touch returns 1.0 s after the bleaching, so an earlier touch would not be taken and
            // the leaving would not start.
            h.step(1.1);
            // Leaving is under way: the touch that leads on has been made.
            touchAt(h, mx::TouchPhase::Began, boxCentre(machine));
            // Only part of the 1.2 s or less that leaving takes, so BrushBrace is still the
            // running scene when the key is pressed.
            h.step(0.3);
            break;
    }
    ASSERT_EQ(h.sceneName(), "BrushBrace");
    // By the Bleached moment the layout has already been stored, so the old value can be expected
    // only at the other three.
    if (GetParam() != Moment::Bleached) {
        EXPECT_EQ(h.director().store().getInt("rand"), 9);
    }
    expectBackKeyLeavesForTheTitle(h, "Molarix - BrushBrace");
}

std::string momentName(const ::testing::TestParamInfo<Moment>& info) {
    // Indexed by the enumerator's value, so the names must keep the order of Moment: Bleached is 3
    // and takes the fourth. GoogleTest accepts only unique names of letters, digits and
    // underscores.
    constexpr const char* kNames[] = {"Scraping", "Brushing", "Bleaching", "Bleached"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Moments, BrushBraceBackKeyTest,
                         ::testing::Values(Moment::Scraping, Moment::Brushing, Moment::Bleaching,
                                           Moment::Bleached),
                         momentName);

}  // namespace
}  // namespace molarix::testing
