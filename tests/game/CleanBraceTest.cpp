// The cleaning visit played by touch: the tools' order, the brushing and rinsing
// counts, the suction, the tools leaving and the drilling screen.
#include <gtest/gtest.h>

#include "engine/core/ParticleSystem.h"
#include "game/treatment/CleanBrace.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

// SetUp waits for the tools before it looks them up, so each test starts with all three in the
// tray and the brush first in turn.
class CleanBraceTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        screen = openScreen<CleanBrace>(h, 1, 1);
        ASSERT_NE(screen, nullptr);
        h.step(3.1);  // the tools are in and touch is on
        ASSERT_TRUE(screen->isTouchEnabled());
        s = findBrushing(h, "character-1.png", "mouth-2.png");
    }

    // Touches a tool and lets go at once.
    void poke(const mx::Node* tool) {
        // The other tools are passed along because the touch has to land on this one.
        mx::Vec2 at = grabPoint(tool, s.toolsBut(tool));
        touchAt(h, mx::TouchPhase::Began, at);
        h.stepFrames(1);
        touchAt(h, mx::TouchPhase::Ended, at);
        h.stepFrames(1);
    }

    // Does the whole brushing in one stroke of 200 overlapping moves, then lets the brush settle
    // at home. Tests of the hose need this first, as the hose cannot be picked while the brushing
    // is unfinished.
    void brushTeeth() {
        Hand brush(h, s.brush);
        brush.grab(s.toolsBut(s.brush));
        brush.calibrate();
        brush.moveOver(s.mouthTarget(), 200);
        brush.lift();
        h.step(kSettle);
    }

    CleanBrace* screen = nullptr;
    BrushingScene s;
};

TEST_F(CleanBraceTest, AVisitPlaysThroughByTouchToTheDrillingScreen) {
    Hand brush(h, s.brush);
    brush.grab(s.toolsBut(s.brush));
    EXPECT_EQ(screen->heldTool(), s.brush);
    brush.calibrate();
    // One move short of the end, so that the next single move shows the exact count at which the
    // brush is done.
    brush.moveOver(s.mouthTarget(), 199);
    EXPECT_FALSE(screen->brushDone());
    EXPECT_EQ(s.foam->getOpacity(), 198);
    brush.moveOver(s.mouthTarget(), 1);
    EXPECT_TRUE(screen->brushDone()) << "done on the 200th overlapping move";
    EXPECT_EQ(s.foam->getOpacity(), 200);
    EXPECT_EQ(effectCount(h, "brush.mp3"), 200);
    brush.lift();
    h.step(kSettle);

    Hand hose(h, s.hose);
    hose.grab(s.toolsBut(s.hose));
    EXPECT_EQ(screen->heldTool(), s.hose);
    hose.calibrate();
    // Each overlapping move adds 3 to the water: 66 moves make 198, just short, and the 67th makes
    // 201, which finishes the rinsing while the drool's opacity stops at 200.
    hose.moveOver(boxCentre(s.foam), 66);
    EXPECT_FALSE(screen->waterDone());
    EXPECT_EQ(s.drool->getOpacity(), 198);
    EXPECT_EQ(s.foam->getOpacity(), 3) << "the foam fades as the water comes in";
    hose.moveOver(boxCentre(s.foam), 1);
    EXPECT_TRUE(screen->waterDone()) << "done on the 67th overlapping move";
    EXPECT_FALSE(s.foam->isVisible());
    EXPECT_EQ(s.drool->getOpacity(), 200);
    hose.lift();
    h.step(kSettle);

    Hand suction(h, s.suction);
    suction.grab(s.toolsBut(s.suction));
    suction.calibrate();
    // A single overlap is enough to start the suction. From then on it runs by time, so lifting
    // the finger makes no difference to it.
    suction.moveOver(boxCentre(s.drool), 1);
    EXPECT_FALSE(screen->isTouchEnabled()) << "the suction works on its own";
    suction.lift();
    h.step(1.3);
    EXPECT_TRUE(screen->suctionDone());
    EXPECT_FLOAT_EQ(s.drool->getScale(), 0.0f);
    EXPECT_EQ(screen->toolPhase(), CleanBrace::Stage::ToolsOut);
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), 3) << "arrival, brush and water";

    // Stops 0.15 s before the 1.1 s are up: late enough for the tools to be below the window,
    // early enough for their screen still to be running. The 0.2 s step further down then crosses
    // the change.
    h.step(0.5 + 0.6 - 0.15);  // the tools slide out of the window
    ASSERT_EQ(h.sceneName(), "CleanBrace");
    for (const mx::Node* tool : s.tools()) {
        EXPECT_LT(tool->getPositionY(), 0.0f) << "a tool stayed in the window";
    }
    h.step(0.2);
    EXPECT_EQ(h.sceneName(), "DrillBrace");
    ASSERT_EQ(countHost(h, "finishFlurry"), 1);
    EXPECT_NE(h.hostMessages("finishFlurry")[0].find("\"Molarix -CleanBrace \""),
              std::string::npos);
    const auto starts = h.hostMessages("startFlurry");
    // Guards the index below, since size() - 2 would wrap round to a huge number with fewer than
    // two messages. The last two starts must be this visit and then the drilling.
    ASSERT_GE(starts.size(), 2u);
    EXPECT_NE(starts[starts.size() - 2].find("\"Molarix - CleanBrace\""), std::string::npos);
    EXPECT_NE(starts.back().find("\"Molarix : DrillBrace\""), std::string::npos);
}

TEST_F(CleanBraceTest, ATouchOnAToolWhoseTurnHasNotComePicksNothingAndBouncesTheToolToUse) {
    struct Case {
        const char* touched;
        const char* bounced;
    };
    // Any name other than "brush" and "hose" gives the suction.
    auto node = [this](const std::string& name) {
        return name == "brush" ? s.brush : name == "hose" ? s.hose : s.suction;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.touched);
        // The tool must be at rest first, or the running action found after the touch could be
        // left over from an earlier bounce.
        ASSERT_EQ(node(c.bounced)->getNumberOfRunningActions(), 0u);
        float scale = node(c.bounced)->getScaleX();
        mx::Vec2 at = grabPoint(node(c.touched), s.toolsBut(node(c.touched)));
        touchAt(h, mx::TouchPhase::Began, at);
        h.stepFrames(2);
        EXPECT_EQ(screen->heldTool(), nullptr);
        EXPECT_GT(node(c.bounced)->getNumberOfRunningActions(), 0u);
        EXPECT_NE(node(c.bounced)->getScaleX(), scale) << "the tool to use bounces";
        for (const mx::Node* other : s.tools()) {
            if (other != node(c.bounced)) {
                EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
            }
        }
        touchAt(h, mx::TouchPhase::Ended, at);
        // Lets the bounce run out, so the scale can be compared with the one at rest and the next
        // check starts with no action running.
        h.step(0.6);
        EXPECT_FLOAT_EQ(node(c.bounced)->getScaleX(), scale) << "and settles";
    };
    // The order is brush, hose, suction, and a touch out of turn points to the first unfinished
    // tool. Until the teeth are brushed that is the brush for both others; afterwards the suction
    // points to the hose.
    check({"hose", "brush"});
    check({"suction", "brush"});
    brushTeeth();
    check({"suction", "hose"});
    // A done tool takes no touch at all.
    poke(s.brush);
    EXPECT_EQ(screen->heldTool(), nullptr);
    EXPECT_EQ(s.hose->getNumberOfRunningActions(), 0u);
}

TEST_F(CleanBraceTest, WorkPausesOffTheTargetAndGoesOnWhereItStopped) {
    Hand brush(h, s.brush);
    brush.grab(s.toolsBut(s.brush));
    brush.calibrate();
    brush.moveOver(s.mouthTarget(), 120);
    // These moves miss the target and must leave the count at 120. After the second grab, 79 more
    // make 199 and the last one 200.
    brush.calibrate();  // off the teeth
    brush.calibrate();
    EXPECT_EQ(screen->brushCounter(), 120);
    brush.lift();
    h.step(kSettle);
    EXPECT_EQ(screen->heldTool(), nullptr);

    brush.grab(s.toolsBut(s.brush));
    brush.calibrate();
    brush.moveOver(s.mouthTarget(), 79);
    EXPECT_FALSE(screen->brushDone());
    brush.moveOver(s.mouthTarget(), 1);
    EXPECT_TRUE(screen->brushDone());
}

TEST_F(CleanBraceTest, LiftingTheHoseStopsTheSprayAndTheNextOverlapStartsANewOne) {
    brushTeeth();
    // Looked at right after a move: an effect whose file is missing ends in its first frame.
    auto sprays = [this] {
        int n = 0;
        for (const auto& child : s.hose->getChildren()) {
            auto* p = dynamic_cast<mx::ParticleSystem*>(child.get());
            // The condition is a bool, so each matching spray adds 1 and any other child adds 0.
            n += p && p->getFile() == "waterSprayBrace.plist";
        }
        return n;
    };
    Hand hose(h, s.hose);
    hose.grab(s.toolsBut(s.hose));
    hose.calibrate();
    hose.touchOver(boxCentre(s.foam));
    EXPECT_EQ(sprays(), 1);
    hose.moveOver(boxCentre(s.foam), 9);
    EXPECT_EQ(effectCount(h, "pin-Scratcher.mp3"), 1) << "one spray for a whole stroke";
    hose.lift();
    EXPECT_EQ(sprays(), 0);
    h.step(kSettle);

    hose.grab(s.toolsBut(s.hose));
    hose.calibrate();
    hose.touchOver(boxCentre(s.foam));
    EXPECT_EQ(sprays(), 1);
    EXPECT_EQ(effectCount(h, "pin-Scratcher.mp3"), 2);
    // Eleven overlapping moves at 3 each: 1 and 9 before the lift, 1 after it. The count carries
    // over although the spray itself starts anew.
    EXPECT_EQ(screen->waterCounter(), 33);
}

TEST_F(CleanBraceTest, TheHoseStopsFollowingOnceItIsAboveItsLimit) {
    brushTeeth();
    const mx::Size win = h.director().getWinSize();
    Hand hose(h, s.hose);
    hose.grab(s.toolsBut(s.hose));
    hose.moveTo({0.5f * win.width, 0.9f * win.height});
    mx::Vec2 stuck = s.hose->getPosition();
    // Makes sure the hose really is past its limit, which is measured 38% of its height above its
    // position. In a window 1000 high, a hose 300 high at 400 reaches 514, above the limit of 510.
    ASSERT_GT(stuck.y + 0.38f * s.hose->getBoundingBox().size.height, 0.51f * win.height);
    hose.moveTo({0.3f * win.width, 0.2f * win.height});
    EXPECT_EQ(s.hose->getPosition(), stuck);
    hose.lift();
    h.step(kSettle);
    hose.grab(s.toolsBut(s.hose));
    hose.moveTo({0.3f * win.width, 0.2f * win.height});
    EXPECT_NE(s.hose->getPosition(), stuck) << "picked again, it follows again";
}

// The back key at different moments of the visit.
struct BackMoment {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything; each one
    // gets what it needs from the Harness.
    void (*drive)(Harness& h);
};

void toolsIn(Harness& h) {
    h.step(3.1);
}
BrushingScene tools(Harness& h) {
    return findBrushing(h, "character-1.png", "mouth-2.png");
}

constexpr BackMoment kBackMoments[] = {
    {"BeforeTheToolsCome", [](Harness& h) { h.step(0.2); }},
    {"WhileTheToolsSlideIn", [](Harness& h) { h.step(1.5); }},
    {"WhileTheBrushWorks",
     [](Harness& h) {
         toolsIn(h);
         BrushingScene s = tools(h);
         Hand brush(h, s.brush);
         brush.grab(s.toolsBut(s.brush));
         brush.calibrate();
         // A quarter of the 200 moves, so the brushing is under way but not done.
         brush.moveOver(s.mouthTarget(), 50);
     }},
    {"DuringTheSuction",
     [](Harness& h) {
         toolsIn(h);
         brushRinseAndDry(h, tools(h));
         h.step(0.3);
     }},
    {"WhileTheToolsLeave",
     [](Harness& h) {
         toolsIn(h);
         brushRinseAndDry(h, tools(h));
         // Past the suction's 1.2 s and the 0.5 s pause, then half way through the 0.6 s in which
         // the tools slide out.
         h.step(1.2 + 0.5 + 0.3);
     }},
};

// Built on GameTest and not on CleanBraceTest, whose SetUp already waits 3.1 s for the tools: the
// first two moments come earlier than that.
class CleanBraceBackKeyTest : public GameTest, public ::testing::WithParamInterface<BackMoment> {};

TEST_P(CleanBraceBackKeyTest, LeavesForTheTitleAndStoresNothing) {
    ASSERT_NE(openScreen<CleanBrace>(h, 1, 1), nullptr);
    GetParam().drive(h);
    // Shows that the drive did not run on into the next screen, so the key is pressed during this
    // visit.
    ASSERT_EQ(h.sceneName(), "CleanBrace");
    expectBackKeyLeavesForTheTitle(h, "Molarix -CleanBrace ");
}

INSTANTIATE_TEST_SUITE_P(Moments, CleanBraceBackKeyTest, ::testing::ValuesIn(kBackMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molarix::testing
