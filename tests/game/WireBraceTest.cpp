// The braces visit played by touch: clips in order, glue and hooks on the teeth each
// mouth needs, the two wires, welding, and the forward button to the final screen; and
// the back key at any stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Director.h"
#include "game/treatment/WireBrace.h"
#include "harness/PlayWire.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"
#include "tests/game/WindowSizes.h"

namespace molarix::testing {
namespace {

constexpr const char* kScreenName = "Molarix - WireBrace";

// Runs the bot a frame at a time until `done` or `seconds` have passed.
template <class Done>
bool playUntil(Harness& h, play::WireBot& bot, double seconds, Done done) {
    const int frames = int(seconds * 60.0);
    for (int i = 0; i < frames; ++i) {
        if (done()) {
            return true;
        }
        bot.step();
        h.stepFrames(1);
    }
    return done();
}

// Every mouth on every tablet and phone shape the game is checked at.
class WireVisit : public ::testing::TestWithParam<std::tuple<int, Window>> {};

TEST_P(WireVisit, PlaysThroughByTouchToTheFinalScreen) {
    const auto [mouth, window] = GetParam();
    Harness h;
    h.launch(window.width, window.height);
    const int patient = 1 + mouth % 2;
    WireBrace* screen = openScreen<WireBrace>(h, patient, mouth);
    ASSERT_NE(screen, nullptr);
    const auto before = visitState(h.director().store());
    const double opened = h.time();
    EXPECT_TRUE(logged(h, "Mouth : " + std::to_string(mouth)));
    // A close-up of the teeth: no portrait with its eyes, nothing that blinks.
    const std::string n = std::to_string(patient);
    EXPECT_EQ(h.findTexture("character-" + n + "-braces.png").size(), 1u);
    EXPECT_TRUE(h.findTexture("character-" + n + ".png").empty());
    EXPECT_TRUE(h.findTexture("character-" + n + "-eye-close.png").empty());
    EXPECT_TRUE(h.findTexture("character-" + n + "-puple-left.png").empty());

    play::WireBot bot;
    int stagesSeen = 1;
    auto finished = [&] {
        const int stage = int(screen->fittingStage());
        EXPECT_LE(stage, stagesSeen + 1) << "a stage was skipped";
        stagesSeen = std::max(stagesSeen, stage);
        return screen->forwardButton()->isShown();
    };
    ASSERT_TRUE(playUntil(h, bot, 120.0, finished))
        << "stuck in stage " << int(screen->fittingStage()) << " holding " << bot.holding();
    EXPECT_EQ(stagesSeen, 5);
    EXPECT_EQ(visitState(h.director().store()), before) << "the braces screen stores nothing";
    EXPECT_EQ(countHost(h, "finishFlurry"), 0);

    ASSERT_TRUE(playUntil(h, bot, 5.0, [&] { return h.sceneName() != "WireBrace"; }));
    EXPECT_EQ(h.sceneName(), "FinalBrace");
    const auto finishes = h.hostMessages("finishFlurry");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_NE(finishes.front().find(kScreenName), std::string::npos);
    const auto starts = h.hostMessages("startFlurry");
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](const std::string& m) {
        return m.find(kScreenName) != std::string::npos;
    }));
    EXPECT_NEAR(firstHostTime(h, "callLeadBoltDirectDeal") - opened, 1.8, 0.05);

    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), 3) << "three completion sparkles";
    EXPECT_EQ(effectCount(h, "click.mp3"), 1);
    EXPECT_GE(effectCount(h, "PasteCream.mp3"), 10);
    EXPECT_GE(effectCount(h, "ballPlacing.mp3"), 10);
    // Four clips, two wires and a hook on every tooth.
    EXPECT_GE(effectCount(h, "clipPlacing.mp3"), 4 + 2 + 10);
}

INSTANTIATE_TEST_SUITE_P(Mouths, WireVisit,
                         ::testing::Combine(::testing::Range(1, 7), kWindowSizes),
                         [](const ::testing::TestParamInfo<WireVisit::ParamType>& info) {
                             const Window window = std::get<1>(info.param);
                             return "Mouth" + std::to_string(std::get<0>(info.param)) + "At" +
                                    std::to_string(window.width) + "x" +
                                    std::to_string(window.height);
                         });

// A braces screen at 768 x 1024 for patient 1, played to a point by the bot or by hand.
class WireBraceTest : public GameTest {
  protected:
    void open(int mouth) {
        screen = openScreen<WireBrace>(h, 1, mouth);
        ASSERT_NE(screen, nullptr);
    }

    // The bot plays until `done` holds with no finger down and touch on.
    template <class Done>
    void playTo(Done done, const char* what) {
        ASSERT_TRUE(playUntil(h, bot, 90.0,
                              [&] { return done() && bot.idle() && screen->isTouchEnabled(); }))
            << "never reached: " << what;
    }

    // Until the items of `stage` stand still in the tray and touch is on.
    void playToStage(WireBrace::Stage stage, std::vector<const mx::Node*> items) {
        playTo([&] { return screen->fittingStage() == stage && play::shownAndStill(items); },
               "the stage's items in the tray");
    }

    // The touch point that puts the held slot tool's tip on a slot's mark.
    mx::Vec2 onSlot(const Hand& hand, int slot) const {
        return hand.aim(screen->glueSpot(slot)->getPosition());
    }

    // Grabs a slot tool, leads its tip over each of `slots` and, unless told not to, lifts.
    void workSlots(mx::Node* tool, const std::vector<int>& slots, bool lift = true,
                   double pause = 0.0) {
        Hand hand(h, tool);
        hand.grab();
        ASSERT_EQ(screen->heldTool(), tool);
        hand.calibrate();
        for (int slot : slots) {
            hand.moveTo(onSlot(hand, slot));
            h.step(pause);
        }
        if (lift) {
            hand.lift();
        }
    }

    WireBrace* screen = nullptr;
    play::WireBot bot;
};

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(i);
    }
    return out;
}

TEST_F(WireBraceTest, ClipsGoInOrderAndOneDroppedShortGoesHome) {
    open(1);
    std::vector<const mx::Node*> clips;
    for (int k = 0; k < 4; ++k) {
        clips.push_back(screen->clip(k));
    }
    playToStage(WireBrace::Stage::Clips, clips);
    EXPECT_NEAR(h.time(), 1.1, 0.05) << "touch comes on 0.6 s after the clips start in";

    auto othersThan = [&clips](int k) {
        std::vector<const mx::Node*> out = clips;
        out.erase(out.begin() + k);
        return out;
    };
    // The second clip first: nothing is picked and the first clip bounces.
    Hand second(h, screen->clip(1));
    second.grab(othersThan(1));
    EXPECT_EQ(screen->heldTool(), nullptr);
    EXPECT_GT(screen->clip(0)->getNumberOfRunningActions(), 0u);
    second.lift();
    h.step(0.6);

    // The first clip dropped short goes home in 0.5 s; touch is back 0.2 s after.
    const mx::Vec2 home = screen->homePoint(screen->clip(0));
    Hand first(h, screen->clip(0));
    first.grab(othersThan(0));
    ASSERT_EQ(screen->heldClip(), screen->clip(0));
    first.calibrate();
    first.lift();
    EXPECT_FALSE(screen->isTouchEnabled());
    h.step(0.5);
    EXPECT_NEAR(screen->clip(0)->getPositionX(), home.x, 0.5f);
    EXPECT_NEAR(screen->clip(0)->getPositionY(), home.y, 0.5f);
    EXPECT_FALSE(screen->isTouchEnabled());
    h.step(0.25);
    EXPECT_TRUE(screen->isTouchEnabled());
    EXPECT_FALSE(screen->clipPlaced(0));

    // Each clip is fitted during its drag, before the finger lifts; the last one's
    // touch end starts the glue stage.
    for (int k = 0; k < 4; ++k) {
        Hand hand(h, screen->clip(k));
        hand.grab(othersThan(k));
        hand.calibrate();
        hand.moveTo(hand.aim(boxCentre(screen->fittedClip(k))));
        EXPECT_TRUE(screen->clipPlaced(k)) << "clip " << k + 1;
        EXPECT_FALSE(screen->clip(k)->isVisible());
        EXPECT_TRUE(screen->fittedClip(k)->isVisible());
        EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Clips);
        hand.lift();
        EXPECT_TRUE(screen->isTouchEnabled()) << "a fitted clip does not go home";
    }
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::GlueAndHooks);
    EXPECT_EQ(effectCount(h, "clipPlacing.mp3"), 4);
}

// Glue on `first` leaves the stage open; glue on `rest` completes it, at the touch end.
struct GlueCase {
    int mouth;
    std::vector<int> first;
    std::vector<int> rest;
};

class GlueCounting : public WireBraceTest, public ::testing::WithParamInterface<GlueCase> {};

TEST_P(GlueCounting, OnlyTheTeethTheMouthNeedsCountAndOnlyWhenTheTouchEnds) {
    const GlueCase& c = GetParam();
    open(c.mouth);
    playToStage(WireBrace::Stage::GlueAndHooks, {screen->glueTool(), screen->hookTool()});

    workSlots(screen->glueTool(), c.first);
    EXPECT_FALSE(screen->glueDone());
    h.step(0.75);
    // The hook tool waits for the glue: touching it does nothing at all.
    Hand hooks(h, screen->hookTool());
    hooks.grab({screen->glueTool()});
    EXPECT_EQ(screen->heldTool(), nullptr);
    EXPECT_EQ(screen->glueTool()->getNumberOfRunningActions(), 0u);
    hooks.lift();

    const int sparkles = effectCount(h, "chimes_roll.mp3");
    workSlots(screen->glueTool(), c.rest, false);
    EXPECT_FALSE(screen->glueDone()) << "done only when the touch ends";
    Hand(h, screen->glueTool()).lift();
    EXPECT_TRUE(screen->glueDone());
    for (int slot : c.rest) {
        EXPECT_TRUE(screen->glued(slot)) << slot;
    }
    h.step(0.55);
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), sparkles + 1) << "a sparkle at the hook tool";
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::GlueAndHooks);
}

INSTANTIATE_TEST_SUITE_P(
    Mouths, GlueCounting,
    ::testing::Values(GlueCase{1, range(16, 22), range(0, 9)},
                      GlueCase{2, range(16, 22), range(0, 9)},
                      GlueCase{3, range(16, 22), range(0, 9)},
                      GlueCase{5, range(16, 22), range(0, 9)},
                      // Slots 10 to 12 stand on the teeth of slots 16 to 18.
                      GlueCase{4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 20, 21, 22}, {16, 17, 18}},
                      GlueCase{6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 21, 22}, {19, 20}}),
    [](const ::testing::TestParamInfo<GlueCase>& info) {
        return "Mouth" + std::to_string(info.param.mouth);
    });

TEST_F(WireBraceTest, EachHookHaltsTheToolForAPauseAndTheToolFollowsAgainAfter) {
    open(1);
    playTo([&] { return screen->glueDone() && play::shownAndStill({screen->hookTool()}); },
           "the hook tool's turn");
    Hand hand(h, screen->hookTool());
    hand.grab({screen->glueTool()});
    ASSERT_EQ(screen->heldTool(), screen->hookTool());
    hand.calibrate();
    EXPECT_TRUE(screen->toolHint()->isVisible());
    EXPECT_EQ(screen->toolHint()->getTextureFile(), "punchHint.png");

    hand.moveTo(onSlot(hand, 0));
    EXPECT_TRUE(screen->hooked(0));
    EXPECT_TRUE(screen->hook(0)->isVisible());
    EXPECT_FALSE(screen->toolHint()->isVisible());
    EXPECT_FALSE(screen->isTouchEnabled());
    const mx::Vec2 halted = screen->hookTool()->getPosition();
    h.step(0.3);
    hand.moveTo(onSlot(hand, 3));
    EXPECT_EQ(screen->hookTool()->getPosition(), halted) << "moves are dropped in the pause";
    EXPECT_FALSE(screen->hooked(3));
    h.step(0.4);
    EXPECT_TRUE(screen->isTouchEnabled()) << "0.65 s after the hook";
    hand.moveTo(onSlot(hand, 3));
    EXPECT_TRUE(screen->hooked(3));
    EXPECT_EQ(screen->heldTool(), screen->hookTool());
    h.step(0.7);
    hand.lift();
    EXPECT_EQ(screen->heldTool(), nullptr);
    h.step(0.5);
    EXPECT_EQ(screen->hookTool()->getPosition(), screen->homePoint(screen->hookTool()));
    EXPECT_EQ(effectCount(h, "clipPlacing.mp3"), 4 + 2);
}

TEST_F(WireBraceTest, TheUpperWireThenTheLowerOneLieWhereTheyAreLaid) {
    open(3);
    playToStage(WireBrace::Stage::Wires, {screen->upperWire(), screen->lowerWire()});
    h.step(0.3);  // the glue tube and the hook tool are gone 0.6 s after the wires start in
    const int sparkles = effectCount(h, "chimes_roll.mp3");
    EXPECT_FALSE(screen->glueTool()->isVisible());
    EXPECT_FALSE(screen->hookTool()->isVisible());

    Hand lower(h, screen->lowerWire());
    lower.grab({screen->upperWire()});
    EXPECT_EQ(screen->heldTool(), nullptr) << "the lower wire waits for the upper one";
    lower.lift();

    Hand upper(h, screen->upperWire());
    upper.grab({screen->lowerWire()});
    upper.calibrate();
    upper.moveTo(upper.aim(screen->glueSpot(0)->getPosition()));
    ASSERT_TRUE(screen->upperWirePlaced());
    const mx::Sprite* spot0 = screen->glueSpot(0);
    const mx::Vec2 laid = screen->upperWire()->getPosition();
    EXPECT_NEAR(laid.x,
                spot0->getPositionX() + 0.42f * screen->upperWire()->getBoundingBox().size.width,
                0.01f);
    EXPECT_NEAR(laid.y, spot0->getPositionY(), 0.01f);
    upper.moveTo(play::calibrationPoint());
    EXPECT_EQ(screen->upperWire()->getPosition(), laid) << "a laid wire no longer moves";
    upper.lift();
    EXPECT_TRUE(screen->isTouchEnabled());
    EXPECT_EQ(screen->upperWire()->getPosition(), laid);

    Hand second(h, screen->lowerWire());
    second.grab({screen->upperWire()});
    second.calibrate();
    second.moveTo(second.aim(screen->glueSpot(6)->getPosition()));
    ASSERT_TRUE(screen->lowerWirePlaced());
    EXPECT_NEAR(screen->lowerWire()->getPositionY(), 0.99f * screen->glueSpot(7)->getPositionY(),
                0.01f);
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Wires);
    second.lift();
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Welding);
    h.step(0.65);
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), sparkles + 1);
}

TEST_F(WireBraceTest, AfterTheWeldingTheForwardButtonJigglesAndLeadsToTheFinalScreen) {
    open(5);
    playToStage(WireBrace::Stage::Welding, {screen->weldTool()});
    EXPECT_FALSE(screen->forwardButton()->isVisible());
    const int sparkles = effectCount(h, "chimes_roll.mp3");
    std::vector<int> all = range(0, 9);
    for (int slot : range(16, 22)) {
        all.push_back(slot);
    }
    workSlots(screen->weldTool(), all, false, 0.7);
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Welding);
    Hand(h, screen->weldTool()).lift();
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Finished);
    EXPECT_EQ(effectCount(h, "ballPlacing.mp3"), 17);

    h.step(0.55);
    EXPECT_TRUE(screen->forwardButton()->isShown());
    EXPECT_EQ(screen->forwardButton()->getNumberOfRunningActions(), 0u);
    h.step(2.0);
    EXPECT_GT(screen->forwardButton()->getNumberOfRunningActions(), 0u) << "the jelly every 2 s";
    EXPECT_FALSE(screen->weldTool()->isVisible()) << "the weld tool has left";
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), sparkles) << "no sparkle after the welding";

    tap(h, screen->forwardButton());
    h.stepFrames(1);
    EXPECT_EQ(h.sceneName(), "FinalBrace");
    EXPECT_EQ(effectCount(h, "click.mp3"), 1);
    EXPECT_EQ(countHost(h, "finishFlurry"), 1);
}

// A touch that begins while something is held lets go of it: a clip that was not
// fitted goes home; a laid wire stays where it lies.
TEST_F(WireBraceTest, ANewTouchWhileAnItemIsHeldLetsGoOfIt) {
    open(2);
    playToStage(WireBrace::Stage::Clips, {screen->clip(0)});
    Hand lost(h, screen->clip(0));
    lost.grab();
    lost.calibrate();  // its touch end never comes
    touchAt(h, mx::TouchPhase::Began, boxCentre(screen->tray()));
    h.stepFrames(1);
    EXPECT_EQ(screen->heldTool(), nullptr);
    h.step(0.75);
    EXPECT_EQ(screen->clip(0)->getPosition(), screen->homePoint(screen->clip(0)));
    EXPECT_TRUE(screen->isTouchEnabled());

    playToStage(WireBrace::Stage::Wires, {screen->upperWire(), screen->lowerWire()});
    Hand upper(h, screen->upperWire());
    upper.grab({screen->lowerWire()});
    upper.calibrate();
    upper.moveTo(upper.aim(screen->glueSpot(0)->getPosition()));
    ASSERT_TRUE(screen->upperWirePlaced());
    const mx::Vec2 laid = screen->upperWire()->getPosition();
    Hand lower(h, screen->lowerWire());
    lower.grab({screen->upperWire()});  // a second finger; the first one's end is lost
    EXPECT_EQ(screen->heldTool(), screen->lowerWire());
    EXPECT_EQ(screen->upperWire()->getPosition(), laid);
    h.step(1.0);
    EXPECT_EQ(screen->upperWire()->getPosition(), laid);
}

// The back key at any stage, even with an item held, goes to the title and stores
// nothing; the next visit starts over. A mouth with no table row stays at the glue.
struct BackCase {
    int mouth;
    WireBrace::Stage stage;
    bool holding;
};

class WireBack : public WireBraceTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(WireBack, GoesToTheTitleAndTheNextVisitStartsOver) {
    const BackCase& c = GetParam();
    open(c.mouth);
    playTo([&] { return screen->fittingStage() == c.stage; }, "the stage");
    if (c.holding) {
        ASSERT_TRUE(playUntil(h, bot, 10.0, [&] { return screen->heldTool() != nullptr; }));
    }
    h.step(2.0);
    EXPECT_EQ(screen->fittingStage(), c.stage) << "nothing leads on by itself";
    expectBackKeyLeavesForTheTitle(h, kScreenName);
    screen = openScreen<WireBrace>(h, 1, c.mouth);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->fittingStage(), WireBrace::Stage::Clips);
    EXPECT_FALSE(screen->clipPlaced(0));
}

INSTANTIATE_TEST_SUITE_P(Stages, WireBack,
                         ::testing::Values(BackCase{1, WireBrace::Stage::Clips, true},
                                           BackCase{4, WireBrace::Stage::GlueAndHooks, true},
                                           BackCase{6, WireBrace::Stage::Wires, false},
                                           BackCase{2, WireBrace::Stage::Welding, true},
                                           BackCase{3, WireBrace::Stage::Finished, false},
                                           BackCase{7, WireBrace::Stage::GlueAndHooks, false}),
                         [](const ::testing::TestParamInfo<BackCase>& info) {
                             return "Mouth" + std::to_string(info.param.mouth) + "Stage" +
                                    std::to_string(int(info.param.stage)) +
                                    (info.param.holding ? "Holding" : "");
                         });

}  // namespace
}  // namespace molarix::testing
