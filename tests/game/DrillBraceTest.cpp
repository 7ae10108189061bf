// The drilling visit played by touch: the drill, the injection and the laser in their
// order, the zoom while a tool is held, the looping sounds, the forward button to the
// braces, a new touch while a tool is held, the mouth picture and the back key.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/ParticleSystem.h"
#include "game/treatment/DrillBrace.h"
#include "harness/PlayDrill.h"
#include "hosts/desktop/Autoplay.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

using Stage = DrillBrace::Stage;

// Plays the drilling screen by simulated touch and checks its stage, tools, sounds, host calls and
// scene as it goes. Tools and targets are found in the node tree, a plan or a hand touches them
// through the harness, and the outcome is read from the screen's getters and the recorded events.
// The stages run in a fixed order, drilling, injection, laser, done, so a test about a later tool
// first plays the earlier ones. A tool grabbed by hand must already stand still in the tray,
// because touch is off while the tools come in.
struct Window {
    int width;
    int height;
};

// Effects events of an operation ("stop_all") since launch.
int effectsOps(const Harness& h, const std::string& op) {
    int n = 0;
    for (const TimedEvent& e : eventsOfType(h, "effects")) {
        const std::string* o = e.event.field("op");
        n += o && *o == op;
    }
    return n;
}

// Whether an effect of this sound was played looping.
bool loopedEffect(const Harness& h, const std::string& file) {
    // The first event with this file decides, so a later looping play of the same sound goes
    // unnoticed. False also covers a sound that never played, so a caller expecting no loop should
    // check the play count too.
    for (const TimedEvent& e : eventsOfType(h, "effect")) {
        const std::string* f = e.event.field("file");
        const std::string* loop = e.event.field("loop");
        if (f && *f == file) {
            return loop && *loop == "true";
        }
    }
    return false;
}

int particlesOn(const mx::Node* node, const std::string& file) {
    int n = 0;
    for (const auto& child : node->getChildren()) {
        // Direct children alone are counted. The cast gives null for a child that is no particle
        // system, and such a child adds nothing.
        auto* p = dynamic_cast<const mx::ParticleSystem*>(child.get());
        n += p && p->getFile() == file;
    }
    return n;
}

// Launches its own harness at the parameter's size, so the same visit runs in windows of different
// shape. The screen is opened before its nodes are looked up, as there is nothing to find until it
// exists. A fatal failure in SetUp makes GoogleTest skip the test body, so the body can use screen
// and s unchecked.
class DrillBraceAt : public ::testing::TestWithParam<Window> {
  protected:
    void SetUp() override {
        h.launch(GetParam().width, GetParam().height);
        screen = openScreen<DrillBrace>(h, ScreenId::Drill, 1, 1);
        ASSERT_NE(screen, nullptr);
        s = play::findDrilling();
        ASSERT_TRUE(s.complete());
    }
    Harness h;
    DrillBrace* screen = nullptr;
    play::DrillingScene s;
};

// The whole visit by touch through the real dispatch, finding tools, tips and targets in
// the node tree: three drilled spots, two injections, three lasered spots, the forward
// button to the braces.
TEST_P(DrillBraceAt, AVisitPlaysThroughByTouchToTheBraces) {
    auto names = hostNames(h);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "startFlurry");
    EXPECT_EQ(names.back(), "calladmob") << "sent as soon as the screen is built";
    EXPECT_NE(h.hostMessages("startFlurry").back().find("\"Molarix : DrillBrace\""),
              std::string::npos);
    EXPECT_FALSE(screen->isTouchEnabled());

    play::Plan plan;
    play::planDrill(plan, s);
    ASSERT_TRUE(runPlan(h, plan));
    EXPECT_EQ(screen->drillingStage(), Stage::Injection);
    EXPECT_TRUE(screen->drillDone());
    EXPECT_EQ(s.drill->getLocalZOrder(), std::numeric_limits<int>::max())
        << "the tool last dragged stays in front";
    EXPECT_TRUE(loopedEffect(h, "motor.mp3"));
    EXPECT_EQ(effectsOps(h, "stop_all"), 1) << "the motor stops when the drill is let go";
    h.step(0.7);
    EXPECT_GE(particlesOn(s.mouth, "sparkDrill.plist"), 3) << "a spark on each drilled spot";

    for (const mx::Node* spot : s.injectionSpots) {
        play::planInjection(plan, s, spot);
    }
    ASSERT_TRUE(runPlan(h, plan));
    EXPECT_EQ(effectCount(h, "injection.mp3"), 2);
    EXPECT_FALSE(loopedEffect(h, "injection.mp3"));
    EXPECT_EQ(screen->drillingStage(), Stage::Laser);

    play::planLaser(plan, s, {s.laserSpots.begin(), s.laserSpots.end()}, play::kLaserMoves);
    ASSERT_TRUE(runPlan(h, plan));
    EXPECT_TRUE(loopedEffect(h, "Machine1.mp3"));
    EXPECT_EQ(screen->drillingStage(), Stage::Done);
    EXPECT_EQ(particlesOn(s.mouth, "smokeLaser.plist"), 3);
    EXPECT_FALSE(screen->toolHint()->isVisible());
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), 3) << "arrival, drill done, injection done";
    EXPECT_EQ(countHost(h, "initializeLeadBoltWithDirectDeal"), 1);
    EXPECT_EQ(countHost(h, "finishFlurry"), 0);

    play::planForward(plan);
    ASSERT_TRUE(runPlan(h, plan));
    h.stepFrames(2);
    EXPECT_EQ(h.sceneName(), "WireBrace");
    EXPECT_EQ(effectCount(h, "click.mp3"), 1);
    ASSERT_EQ(countHost(h, "finishFlurry"), 1);
    EXPECT_NE(h.hostMessages("finishFlurry")[0].find("\"Molarix : DrillBrace\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Windows, DrillBraceAt,
                         ::testing::Values(Window{768, 1024}, Window{1080, 1920}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// Opens patient 1 at stage 1 and offers helpers that bring the visit to a later stage. s points
// into the node tree of that one screen, so it must not be used once another scene has replaced
// it.
class DrillBraceTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        screen = openScreen<DrillBrace>(h, ScreenId::Drill, 1, 1);
        ASSERT_NE(screen, nullptr);
        s = play::findDrilling();
        ASSERT_TRUE(s.complete());
    }

    // An ASSERT in a helper ends the helper but not the test that called it, so after a failed
    // stage the test's later checks still run and may fail too.
    void playDrill() {
        play::Plan plan;
        play::planDrill(plan, s);
        ASSERT_TRUE(runPlan(h, plan));
    }
    void playInjections() {
        play::Plan plan;
        for (const mx::Node* spot : s.injectionSpots) {
            play::planInjection(plan, s, spot);
        }
        ASSERT_TRUE(runPlan(h, plan));
        // The plan ends at the second lift, with touch off for about 2.9 s more; this wait
        // outlasts that work before the laser is needed.
        h.step(3.0);
        ASSERT_EQ(screen->drillingStage(), Stage::Laser);
    }
    // Waits until the tools stand still in the tray and touch is on.
    void settle() {
        // The limit of 600 frames keeps tools that never settle from hanging the test; the assert
        // after the loop tells that case from success.
        for (int i = 0; i < 600 && !play::ready(s.tools()); ++i) {
            h.stepFrames(1);
        }
        ASSERT_TRUE(play::ready(s.tools()));
    }

    DrillBrace* screen = nullptr;
    play::DrillingScene s;
};

TEST_F(DrillBraceTest, ToolsComeInAndTheAdCallFollowsAfterThreeSeconds) {
    const mx::Vec2 drillBelow = s.drill->getPosition();
    EXPECT_LT(drillBelow.y, screen->tray()->getPositionY()) << "the tools wait below the tray";
    EXPECT_TRUE(s.drill->isShown());
    h.step(1.1);
    EXPECT_FALSE(screen->isTouchEnabled());
    h.step(0.15);
    EXPECT_TRUE(screen->isTouchEnabled()) << "touch comes 0.7 s after the tools start";
    EXPECT_GT(s.drill->getPositionY(), drillBelow.y);
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), 1) << "the arrival sparkle";
    // 1.25 s have passed, so this steps 1.65 s to reach 2.9 s, just before the call is due; the
    // next 0.15 s lead to 3.05 s.
    h.step(3.0 - 1.25 - 0.1);
    EXPECT_EQ(countHost(h, "initializeLeadBoltWithDirectDeal"), 0);
    h.step(0.15);
    EXPECT_EQ(countHost(h, "initializeLeadBoltWithDirectDeal"), 1);
}

TEST_F(DrillBraceTest, ToolsOutOfTurnBounceTheToolToUse) {
    settle();
    struct Case {
        mx::Node* touched;
        mx::Node* bounces;
    };
    // Touches a tool out of turn and checks that nothing is picked up while the tool in turn gets
    // an action. The second at the end gives the bounce time to finish, since an action left
    // running would satisfy the next poke's check by itself.
    auto poke = [&](const Case& c) {
        const mx::Vec2 at = grabPoint(c.touched, s.toolsBut(c.touched));
        touchAt(h, mx::TouchPhase::Began, at);
        h.stepFrames(1);
        EXPECT_EQ(screen->heldTool(), nullptr);
        EXPECT_GT(c.bounces->getNumberOfRunningActions(), 0u);
        touchAt(h, mx::TouchPhase::Ended, at);
        h.step(1.0);
    };
    for (const Case& c : {Case{s.injection, s.drill}, Case{s.laser, s.drill}}) {
        poke(c);
    }
    playDrill();
    settle();
    poke({s.laser, s.injection});
    EXPECT_EQ(screen->drillingStage(), Stage::Injection);
}

TEST_F(DrillBraceTest, TheHintShowsWhileDraggingAndTheDrillDraggedOnAfterItsStageDoesNothing) {
    settle();
    Hand hand(h, s.drill);
    hand.grab(s.toolsBut(s.drill));
    hand.moveTo(play::calibrationPoint());
    EXPECT_TRUE(screen->toolHint()->isVisible());
    EXPECT_EQ(screen->toolHint()->getTextureFile(), "drillHInt.png");
    h.step(0.4);
    for (const mx::Node* spot : s.drillSpots) {
        hand.moveOver(rectangleACentre(s.mouth, spot), 1);
        EXPECT_FALSE(screen->toolHint()->isVisible()) << "hidden on a hit";
    }
    EXPECT_EQ(screen->drillingStage(), Stage::Injection) << "on the move of the third hit";
    h.step(1.0);
    // Counted after a second's wait, so the chime for finishing the drilling is already in the
    // number and a further one would show.
    const int chimes = effectCount(h, "chimes_roll.mp3");
    // Ten moves go round the spots by i % 3, so spot 0 is passed four times and the others three
    // times, with the drill held throughout.
    for (int i = 0; i < 10; ++i) {
        hand.moveOver(rectangleACentre(s.mouth, s.drillSpots[i % 3]), 1);
    }
    EXPECT_FALSE(screen->toolHint()->isVisible());
    h.step(1.0);
    EXPECT_EQ(effectCount(h, "chimes_roll.mp3"), chimes);
    EXPECT_EQ(screen->drillingStage(), Stage::Injection);
    hand.lift();
    EXPECT_EQ(effectsOps(h, "stop_all"), 1);
}

TEST_F(DrillBraceTest, TheInjectionWorksEachSpotWithTouchOffForAboutThreeSeconds) {
    playDrill();
    settle();
    play::Plan plan;
    play::planInjection(plan, s, s.injectionSpots[0]);
    ASSERT_TRUE(runPlan(h, plan));
    // The plan has already lifted the finger, yet the tool stays held and touch stays off while
    // the screen works the spot by itself.
    EXPECT_EQ(screen->heldTool(), s.injection);
    EXPECT_FALSE(screen->isTouchEnabled());
    double off = h.director().getAnimationInterval();  // the lift's frame
    // The 5 s limit ends the loop if touch never returns, and the check after it then fails, as 5
    // is far from 2.9.
    while (!screen->isTouchEnabled() && off < 5.0) {
        h.stepFrames(1);
        off += h.director().getAnimationInterval();
    }
    EXPECT_NEAR(off, 2.9, 0.1);
    EXPECT_EQ(screen->heldTool(), nullptr);
    EXPECT_TRUE(screen->injectionReady());
    EXPECT_EQ(screen->characterScale(), screen->character()->getScale()) << "zoomed back";
    EXPECT_EQ(screen->drillingStage(), Stage::Injection);
    EXPECT_LT(s.injectionSpots[0]->getPositionX(), 0.0f) << "the spot is drawn out";
    EXPECT_TRUE(play::ready(s.tools())) << "back in the tray for the other spot";
}

TEST_F(DrillBraceTest, AGreenSpotFadesByTenOnEachOfTwentyOneMovesAndKeepsItsCountWhenLifted) {
    playDrill();
    playInjections();
    settle();
    const mx::Node* spot = s.laserSpots[0];
    play::Plan plan;
    play::planLaser(plan, s, {spot}, 12);
    ASSERT_TRUE(runPlan(h, plan));
    // Twelve moves at 10 each take the counter from 255 to 135, and the spot's opacity follows it.
    EXPECT_EQ(screen->laserCounter(0), 255 - 120);
    EXPECT_EQ(spot->getOpacity(), 255 - 120);
    EXPECT_EQ(effectsOps(h, "stop_all"), 2) << "the hum stops with the laser let go";
    // Eight more moves after the release go on from 135 to 55. That makes twenty in all, and the
    // spot is still not done.
    play::planLaser(plan, s, {spot}, 8);
    ASSERT_TRUE(runPlan(h, plan));
    EXPECT_EQ(screen->laserCounter(0), 55);
    EXPECT_FALSE(screen->laserSpotDone(0));
    play::planLaser(plan, s, {spot}, 1);
    ASSERT_TRUE(runPlan(h, plan));
    EXPECT_TRUE(screen->laserSpotDone(0)) << "gone on the 21st move";
    EXPECT_EQ(screen->laserCounter(1), 255);
    EXPECT_EQ(particlesOn(s.mouth, "smokeLaser.plist"), 1);
}

// A new touch while a drilling tool is held (a second finger, or the end of the first
// touch lost) sends the tool home exactly as a release does: it may be picked up again,
// its sound stops and the patient zooms back, so the screen can still be finished.
TEST_F(DrillBraceTest, ANewTouchWhileAToolIsHeldReturnsItLikeARelease) {
    // Pairs a tool with the screen's flag for it through pointers to members, so one body serves
    // all three. The cases must stay in stage order, since the drill and injection passes end by
    // playing the stage that makes the next tool usable.
    struct Case {
        const char* name;
        mx::Node* play::DrillingScene::*tool;
        bool (DrillBrace::*ready)() const;
    };
    const Case cases[] = {
        {"drill", &play::DrillingScene::drill, &DrillBrace::drillReady},
        {"injection", &play::DrillingScene::injection, &DrillBrace::injectionReady},
        {"laser", &play::DrillingScene::laser, &DrillBrace::laserReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mx::Node* tool = s.*(c.tool);
        settle();
        // Read after settle, because a tool still on its way in would give a place it does not
        // come back to.
        const mx::Vec2 home = tool->getPosition();
        Hand hand(h, tool);
        hand.grab(s.toolsBut(tool));
        ASSERT_EQ(screen->heldTool(), tool);
        EXPECT_FALSE((screen->*c.ready)());
        hand.moveTo(play::calibrationPoint());
        h.step(0.4);
        EXPECT_FLOAT_EQ(screen->character()->getScale(), 1.5f * screen->characterScale());
        const int stops = effectsOps(h, "stop_all");

        // The first finger's end is never seen; a second finger lands on an empty place.
        const mx::Size win = h.director().getWinSize();
        const mx::Vec2 elsewhere =
            h.director().convertToView({0.5f * win.width, 0.75f * win.height});
        h.touch(mx::TouchPhase::Began, elsewhere.x, elsewhere.y, 1);
        EXPECT_EQ(screen->heldTool(), nullptr);
        EXPECT_TRUE((screen->*c.ready)()) << "the tool can be picked up again";
        // The drill and the laser have a looping sound to stop, so a release adds one; the
        // injection's sound does not loop and adds none.
        EXPECT_EQ(effectsOps(h, "stop_all"), stops + (tool == s.injection ? 0 : 1));
        h.touch(mx::TouchPhase::Ended, elsewhere.x, elsewhere.y, 1);
        h.step(kSettle);
        EXPECT_FLOAT_EQ(screen->character()->getScale(), screen->characterScale()) << "zoomed back";
        EXPECT_EQ(tool->getPosition(), home);
        EXPECT_TRUE(screen->isTouchEnabled());

        // And it works on as before.
        if (tool == s.drill) {
            playDrill();
        } else if (tool == s.injection) {
            playInjections();
        }
    }
    // The laser's pass above only picked it up and sent it home, so its stage is played here, with
    // the forward button in the same plan.
    play::Plan plan;
    play::planLaser(plan, s, {s.laserSpots.begin(), s.laserSpots.end()}, play::kLaserMoves);
    play::planForward(plan);
    ASSERT_TRUE(runPlan(h, plan));
    h.stepFrames(2);
    EXPECT_EQ(h.sceneName(), "WireBrace");
}

TEST(DrillBraceMouth, ThePortraitShowsTheStagesMouthButTheFirstAfterAFinishedVisit) {
    // At stage 1 the first-visit flag chooses between picture 1 when set and picture 2 when
    // cleared. Stage 3 with the flag set and stage 5 with it cleared show the picture of their own
    // number.
    struct Case {
        int patient;
        int stage;
        bool firstVisit;
        const char* mouth;
    };
    const Case cases[] = {
        {1, 1, true, "mouth-1.png"}, {1, 1, false, "mouth-2.png"}, {1, 5, false, "mouth-5.png"},
        {2, 1, true, "mouth-1.png"}, {2, 1, false, "mouth-2.png"}, {2, 3, true, "mouth-3.png"},
    };
    Harness h;
    h.launch(768, 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "patient " << c.patient << " stage " << c.stage
                                          << (c.firstVisit ? " first visit" : ""));
        // Stored before the screen is opened, since the picture is checked right after opening
        // with no frame stepped. Patient 2 has a key of its own.
        h.director().store().setBool(c.patient == 2 ? "playingFirst2" : "playingFirst",
                                     c.firstVisit);
        auto* screen = openScreen<DrillBrace>(h, ScreenId::Drill, c.patient, c.stage);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mouth()->getTextureFile(), c.mouth);
        EXPECT_TRUE(logged(h, "mouthNumberDefault if " +
                                  std::to_string(h.director().store().getInt("mouthNumber"))));
    }
}

// The back key at different moments of the visit.
enum class Moment { ToolsComing, Drilling, Injecting, Lasering, Done };

// The parameter comes through WithParamInterface because DrillBraceTest is already a Test;
// TestWithParam would bring in a second Test base.
class DrillBraceBackKeyTest : public DrillBraceTest,
                              public ::testing::WithParamInterface<Moment> {};

TEST_P(DrillBraceBackKeyTest, LeavesForTheTitleAndStoresNothing) {
    play::Plan plan;
    switch (GetParam()) {
        case Moment::ToolsComing:
            h.step(0.6);
            break;
        // The braces give hand a scope of its own; without them the later case labels would jump
        // past its initialisation and not compile.
        case Moment::Drilling: {
            settle();
            Hand hand(h, s.drill);
            hand.grab(s.toolsBut(s.drill));
            hand.moveTo(play::calibrationPoint());
            break;
        }
        case Moment::Injecting:
            playDrill();
            play::planInjection(plan, s, s.injectionSpots[0]);
            ASSERT_TRUE(runPlan(h, plan));
            h.step(1.0);
            break;
        case Moment::Lasering:
            playDrill();
            playInjections();
            play::planLaser(plan, s, {s.laserSpots[0]}, 5);
            ASSERT_TRUE(runPlan(h, plan));
            break;
        case Moment::Done:
            playDrill();
            playInjections();
            play::planLaser(plan, s, {s.laserSpots.begin(), s.laserSpots.end()}, play::kLaserMoves);
            ASSERT_TRUE(runPlan(h, plan));
            ASSERT_TRUE(screen->forwardButton()->isShown());
            break;
    }
    // Makes sure the steps above have not already left the screen, or the back key would be tested
    // somewhere else.
    ASSERT_EQ(h.sceneName(), "DrillBrace");
    expectBackKeyLeavesForTheTitle(h, "Molarix : DrillBrace", "WireBrace");
}

std::string momentName(const ::testing::TestParamInfo<Moment>& info) {
    // Indexed by the enum's value, so the names must keep the order of Moment: Lasering is 3 and
    // takes the fourth name. A new moment needs a name here, or the index runs past the array.
    constexpr const char* kNames[] = {"ToolsComing", "Drilling", "Injecting", "Lasering", "Done"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Moments, DrillBraceBackKeyTest,
                         ::testing::Values(Moment::ToolsComing, Moment::Drilling, Moment::Injecting,
                                           Moment::Lasering, Moment::Done),
                         momentName);

TEST_F(DrillBraceTest, TheAutoplayBotPlaysTheScreenThroughToTheBraces) {
    AutoplayOptions quiet;
    quiet.out = nullptr;
    Autoplay bot(quiet);
    // Runs until the scene changes or 3600 frames have gone, a minute at 60 frames a second, so a
    // bot that gets stuck fails the check below instead of looping for ever.
    for (int frame = 0; frame < 60 * 60 && h.sceneName() == "DrillBrace"; ++frame) {
        h.stepFrames(1);
        bot.update();
    }
    EXPECT_EQ(h.sceneName(), "WireBrace");
    EXPECT_EQ(effectCount(h, "injection.mp3"), 2);
    EXPECT_EQ(countHost(h, "finishFlurry"), 1);
}

}  // namespace
}  // namespace molarix::testing
