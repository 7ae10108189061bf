// Actions and eases, stepped by a scheduler frame by frame at 1/60 s.
#include "engine/core/Action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

namespace mx {
namespace {

// One step of the scheduler in seconds. A new action spends its first step at time zero, so n
// frames after it is added it has run for (n - 1) / 60 s.
constexpr float kFrame = 1.0f / 60.0f;

// ---- the curves ----

struct CurveCase {
    const char* name;
    // A plain function pointer: eases that take a second argument need one of the wrappers below
    // to fix it, while the bounce eases fit as they are.
    float (*curve)(float);
    float at0, atHalf, at1;
};

// The second argument acts as an exponent. For 2, the table below expects 0.5^2 = 0.25 half-way
// for the in curve and 0.5^(1/2) = 0.7071 for the out curve.
float inOut2(float t) {
    return ease::inOut(t, 2);
}
float inOut3(float t) {
    return ease::inOut(t, 3);
}
float in2(float t) {
    return ease::in(t, 2);
}
float out2(float t) {
    return ease::out(t, 2);
}
float elastic03(float t) {
    return ease::elasticOut(t, 0.3f);
}

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, HasTheStandardValues) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve(0), c.at0, 1e-6) << c.name;
    EXPECT_NEAR(c.curve(0.5f), c.atHalf, 1e-5) << c.name;
    EXPECT_NEAR(c.curve(1), c.at1, 1e-6) << c.name;
}

// The bounceIn value is the mirror of bounceOut: 1 - 0.765625 = 0.234375. The in-out curves pass
// through 0.5 half-way, whatever their shape, because that is where their two halves meet.
INSTANTIATE_TEST_SUITE_P(
    Eases, CurveTest,
    ::testing::Values(CurveCase{"inOut 2", inOut2, 0, 0.5f, 1},
                      CurveCase{"inOut 3", inOut3, 0, 0.5f, 1}, CurveCase{"in 2", in2, 0, 0.25f, 1},
                      CurveCase{"out 2", out2, 0, 0.70710678f, 1},
                      CurveCase{"bounceOut", ease::bounceOut, 0, 0.765625f, 1},
                      CurveCase{"bounceIn", ease::bounceIn, 0, 0.234375f, 1},
                      CurveCase{"bounceInOut", ease::bounceInOut, 0, 0.5f, 1},
                      // 2^-5 * sin(5/6 pi) + 1
                      CurveCase{"elasticOut 0.3", elastic03, 0, 1.015625f, 1}));

TEST(CurveShapeTest, InOutIsSymmetricAndBounceInOutJoinsItsHalves) {
    // Each t below one half is paired with its mirror 1 - t above it, so the two halves of the
    // curve are checked against each other without a table of values.
    for (float t : {0.1f, 0.2f, 0.3f, 0.45f}) {
        EXPECT_NEAR(ease::inOut(t, 2.5f) + ease::inOut(1 - t, 2.5f), 1.0f, 1e-6) << t;
    }
    // The first half is an in curve squeezed into half the time and half the height: 0.5 * (2 *
    // 0.25)^2 = 0.125.
    EXPECT_NEAR(ease::inOut(0.25f, 2), 0.125f, 1e-6);
    // A quarter of the time is the middle of the first half, so the mirrored bounce is read at
    // 0.5: (1 - 0.765625) * 0.5 = 0.1171875. The line below does the same for the second half:
    // 0.765625 * 0.5 + 0.5 = 0.8828125.
    EXPECT_NEAR(ease::bounceInOut(0.25f), (1 - ease::bounceOut(0.5f)) * 0.5f, 1e-6);
    EXPECT_NEAR(ease::bounceInOut(0.75f), ease::bounceOut(0.5f) * 0.5f + 0.5f, 1e-6);
    // The elastic curve overshoots before it settles.
    EXPECT_GT(ease::elasticOut(0.2f, 0.3f), 1.0f);
}

// ---- running actions ----

class ActionTest : public ::testing::Test {
  protected:
    // Entering the root is what lets the actions of its child advance. A node outside an entered
    // tree keeps its actions but stands still, as the loose node in the last test shows.
    ActionTest() {
        root = make<Node>();
        node = root->addChild(make<Node>());
        root->onEnter();
    }
    void run(Node* target, ActionPtr action) { scheduler.addAction(target, std::move(action)); }
    void run(ActionPtr action) { run(node, std::move(action)); }
    // Right after an action is added, frames(n) brings it to (n - 1) * dt, because the first step
    // counts as time zero. Later calls add the full n * dt.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            scheduler.update(dt);
        }
    }
    // Steps until the node runs no action; returns the number of frames it took.
    int framesUntilDone(Node* target, float dt = kFrame, int limit = 10000) {
        // The limit bounds the loop, so an action that does not end gives a wrong count of 10000
        // and a failed expectation instead of a hanging test.
        int n = 0;
        while (scheduler.actionCount(target) > 0 && n < limit) {
            scheduler.update(dt);
            ++n;
        }
        return n;
    }

    Scheduler scheduler;
    NodePtr root;
    // Borrowed: the root's list of children owns the node, so this pointer dangles once the node
    // has been removed and released.
    Node* node;
};

// Half a second is 30 frames, plus one for time zero, so the action ends on frame 31. After 16
// frames it has run 15/60 s, half its time; after 30 frames it has run 29/60 s and must still be
// counted. The last position is compared exactly: the end must be the target itself, not a rounded
// sum of steps.
TEST_F(ActionTest, FirstStepIsTimeZeroAndTheActionEndsWhenItsDurationHasPassed) {
    node->setPosition(0, 0);
    run(moveTo(0.5f, {60, 30}));
    EXPECT_EQ(scheduler.actionCount(node), 1u);
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    frames(15);  // 0.25 s
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 15, 1e-3);
    frames(14);
    EXPECT_EQ(scheduler.actionCount(node), 1u);
    frames(1);  // 0.5 s after the first step
    EXPECT_EQ(node->getPosition(), Vec2(60, 30));
    EXPECT_EQ(scheduler.actionCount(node), 0u);
}

// Adding the action does not call the function. It waits in the scheduler, counted as running,
// until the first update fires and drops it.
TEST_F(ActionTest, InstantActionIsDoneAfterItsFirstStep) {
    int calls = 0;
    run(callFunc([&] { ++calls; }));
    EXPECT_EQ(scheduler.actionCount(node), 1u);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scheduler.actionCount(node), 0u);
    frames(5);
    EXPECT_EQ(calls, 1);
}

// The jelly wobble: six scale-tos of 0.1 s, two wobbles ending where they started.
FiniteActionPtr jelly(float sx, float sy) {
    // The targets are absolute scales, so each is multiplied by the starting scale. From (2, 3)
    // the first pose is (2.1, 2.7), and the third and sixth are (2, 3) again.
    return sequence({scaleTo(0.1f, 1.05f * sx, 0.9f * sy), scaleTo(0.1f, 0.9f * sx, 1.05f * sy),
                     scaleTo(0.1f, sx, sy), scaleTo(0.1f, 1.05f * sx, 0.9f * sy),
                     scaleTo(0.1f, 0.9f * sx, 1.05f * sy), scaleTo(0.1f, sx, sy)});
}

struct FrameRateCase {
    float dt;
    int frames;  // to run 0.6 s, the first frame counting as time zero
};

// The parameter comes through WithParamInterface because ActionTest already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class JellyTest : public ActionTest, public ::testing::WithParamInterface<FrameRateCase> {};

TEST_P(JellyTest, LastsSixTenthsOfASecondAndEndsAtTheStartingScale) {
    // The two axes start at different scales, so a mix-up of x and y would show in the final
    // comparison.
    node->setScale(2.0f, 3.0f);
    run(jelly(2.0f, 3.0f));
    EXPECT_EQ(framesUntilDone(node, GetParam().dt), GetParam().frames);
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, JellyTest,
                         ::testing::Values(FrameRateCase{1.0f / 60, 37},
                                           FrameRateCase{1.0f / 30, 19}, FrameRateCase{0.1f, 7},
                                           FrameRateCase{0.25f, 4},  // 0.75 s: overshoots
                                           FrameRateCase{1.0f, 2}));

TEST_F(ActionTest, JellyPassesEachPoseAtItsTenthOfASecond) {
    node->setScale(1.0f, 1.0f);
    run(jelly(1.0f, 1.0f));
    // Uses up the step at time zero, so that each block of six frames below ends on a multiple of
    // 0.1 s.
    frames(1);
    const float poses[6][2] = {{1.05f, 0.9f}, {0.9f, 1.05f}, {1, 1},
                               {1.05f, 0.9f}, {0.9f, 1.05f}, {1, 1}};
    for (const auto& pose : poses) {
        frames(6);
        EXPECT_NEAR(node->getScaleX(), pose[0], 1e-5);
        EXPECT_NEAR(node->getScaleY(), pose[1], 1e-5);
    }
    EXPECT_EQ(scheduler.actionCount(node), 0u);
}

// The bounce that points at a tool: squash, stretch, elastic grow, and settle.
FiniteActionPtr bounce(float s, bool settle) {
    // The 0.75 and 1.0 are fixed x scales, whatever s is; only the y scales and the last two parts
    // follow s. The one-number form of scaleTo sets both axes. The parts last 1/12 + 1/12 + 1/4 =
    // 5/12 s.
    std::vector<FiniteActionPtr> parts = {
        easeBounceIn(scaleTo(1.0f / 12, 0.75f, s)),
        easeBounceInOut(scaleTo(1.0f / 12, 1.0f, 0.65f * s)),
        easeElasticOut(scaleTo(0.25f, 1.1f * s)),
    };
    if (settle) {
        // s is used twice here: as the scale to return to and as the second argument of the ease.
        parts.push_back(easeInOut(scaleTo(1.0f / 12, s), s));
    }
    return sequence(parts);
}

struct BounceCase {
    float s;
    bool settle;
    int frames;
    // With the settle this is s itself; without it the elastic part comes last and leaves 1.1 * s,
    // so 0.6 gives 0.66.
    float endScale;
};

class BounceTest : public ActionTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(BounceTest, PassesItsPosesAndEndsOnTime) {
    const BounceCase& c = GetParam();
    node->setScale(c.s);
    run(bounce(c.s, c.settle));
    frames(6);  // 1/12 s after the first step
    EXPECT_NEAR(node->getScaleX(), 0.75f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), c.s, 1e-5);
    frames(5);  // 1/6 s
    EXPECT_NEAR(node->getScaleX(), 1.0f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 0.65f * c.s, 1e-5);
    // Eleven frames have been stepped above, and framesUntilDone counts only the rest: 20 with the
    // settle, 15 without.
    EXPECT_EQ(framesUntilDone(node) + 11, c.frames);
    EXPECT_FLOAT_EQ(node->getScaleX(), c.endScale);
    EXPECT_FLOAT_EQ(node->getScaleY(), c.endScale);
}

INSTANTIATE_TEST_SUITE_P(Scales, BounceTest,
                         ::testing::Values(
                             // 0.5 s with the settle, 5/12 s without
                             BounceCase{1.0f, true, 31, 1.0f}, BounceCase{0.6f, true, 31, 0.6f},
                             BounceCase{1.0f, false, 26, 1.1f},
                             BounceCase{0.6f, false, 26, 0.66f}));

// The scale goes from 1 to 2, so it passes 2 wherever the curve gives more than 1. Sixteen frames
// are 15/60 = 0.25 s, the whole duration. They are stepped one by one because the peak lies
// between the ends, and the last one must still land exactly on 2.
TEST_F(ActionTest, ElasticGrowOvershootsOnTheWay) {
    node->setScale(1.0f);
    run(easeElasticOut(scaleTo(0.25f, 2.0f)));
    float peak = 0;
    for (int i = 0; i < 16; ++i) {
        frames(1);
        peak = std::max(peak, node->getScaleX());
    }
    EXPECT_GT(peak, 2.0f);
    EXPECT_EQ(node->getScaleX(), 2.0f);
}

TEST_F(ActionTest, SequenceFiresInstantActionsWhenReached) {
    std::vector<std::string> log;
    // The text pointer is captured by value because the parameter is gone when the lambda returns,
    // long before the action fires. The string literals it points to live as long as the program.
    auto note = [&](const char* what) { return callFunc([&log, what] { log.push_back(what); }); };
    run(sequence({note("start"), delayTime(0.1f), note("a"), hide(), delayTime(0.1f), note("b"),
                  show(), note("end")}));
    // "start" has no length, so it fires in the step at time zero. The first delay then ends on
    // frame 7 and the second on frame 13. When a delay ends, the instant parts behind it run in
    // that same step, up to the next delay or the end.
    frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    frames(5);
    EXPECT_EQ(log.size(), 1u);
    frames(1);  // 0.1 s
    EXPECT_EQ(log, (std::vector<std::string>{"start", "a"}));
    EXPECT_FALSE(node->isVisible());
    frames(6);  // 0.2 s: the rest at once
    EXPECT_EQ(log, (std::vector<std::string>{"start", "a", "b", "end"}));
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(scheduler.actionCount(node), 0u);
}

TEST_F(ActionTest, SequenceOfInstantActionsRunsThemAllInItsFirstStep) {
    std::vector<int> order;
    run(sequence({callFunc([&] { order.push_back(1); }), callFunc([&] { order.push_back(2); }),
                  callFunc([&] { order.push_back(3); })}));
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scheduler.actionCount(node), 0u);
}

// After the step at time zero, 0.1 s of the long step finishes the first move. The other 0.1 s is
// half of the second move, from (100, 0) to (100, 100), hence y = 50. If the rest were dropped, y
// would still be 0.
TEST_F(ActionTest, LongFrameCarriesTheLeftoverIntoTheNextPart) {
    node->setPosition(0, 0);
    run(sequence({moveTo(0.1f, {100, 0}), moveTo(0.2f, {100, 100})}));
    frames(1);
    scheduler.update(0.2f);  // 0.1 s into the second part
    EXPECT_NEAR(node->getPositionX(), 100, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
}

TEST_F(ActionTest, PartsReadTheirStartValuesWhenTheyStart) {
    node->setPosition(10, 10);
    run(sequence({delayTime(0.1f), moveTo(0.1f, {20, 30})}));
    // Six frames are 5/60 s, just before the delay ends. Had the move read its start when it was
    // built, half-way would be (15, 20), not (20, 15).
    frames(6);
    node->setPosition(20, 0);  // moved by hand before the move begins
    frames(4);                 // half-way through the move, from (20, 0)
    EXPECT_NEAR(node->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 15, 1e-3);
}

// Each fade starts at the opacity the one before it left. Half-way out is 127.5, which is rounded
// to 128. Later checks fall on 0.1, 0.2 and 0.3 s, the ends of the three parts.
TEST_F(ActionTest, FadesChangeOpacity) {
    node->setOpacity(255);
    run(sequence({fadeOut(0.1f), fadeTo(0.1f, 100), fadeIn(0.1f)}));
    frames(4);
    EXPECT_EQ(node->getOpacity(), 128);  // half-way out
    frames(3);
    EXPECT_EQ(node->getOpacity(), 0);
    frames(6);
    EXPECT_EQ(node->getOpacity(), 100);
    frames(6);
    EXPECT_EQ(node->getOpacity(), 255);
}

// From 350 to 10 the short way is 20 degrees forward, so half-way is 360. The fmod makes 0 and 360
// compare alike, since either may be stored. The final angle must read 10, not 370.
TEST_F(ActionTest, RotateToTurnsTheShortWayAndEndsOnTheAngle) {
    node->setRotation(350);
    run(rotateTo(0.2f, 10));
    frames(7);  // half-way: through 360, not back through 180
    EXPECT_NEAR(std::fmod(node->getRotation() + 360.0f, 360.0f), 0.0f, 1e-3);
    frames(6);
    EXPECT_EQ(node->getRotation(), 10.0f);
}

// The spawn lasts as long as its longest part. Seven frames are 0.1 s: the scale is done while the
// move is half-way, and six more frames finish the move.
TEST_F(ActionTest, SpawnRunsItsPartsTogether) {
    node->setPosition(0, 0);
    node->setScale(1);
    run(spawn({moveTo(0.2f, {100, 0}), scaleTo(0.1f, 3.0f)}));
    frames(7);
    EXPECT_EQ(node->getScale(), 3.0f);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    EXPECT_EQ(framesUntilDone(node), 6);
    EXPECT_EQ(node->getPositionX(), 100);
}

// Three rounds of 0.1 s are 18 frames, plus a single one for time zero: later rounds do not spend
// a frame of their own on starting.
TEST_F(ActionTest, RepeatRunsTheActionTheGivenNumberOfTimes) {
    int count = 0;
    run(repeat(sequence({delayTime(0.1f), callFunc([&] { ++count; })}), 3));
    EXPECT_EQ(framesUntilDone(node), 19);
    EXPECT_EQ(count, 3);
}

TEST_F(ActionTest, RepeatForeverRestartsWithoutDrift) {
    int count = 0;
    node->setScale(1);
    // The test keeps its own pointer to the action, because removeAction below has to name it.
    ActionPtr action = repeatForever(
        sequence({scaleTo(0.05f, 2.0f), scaleTo(0.05f, 1.0f), callFunc([&] { ++count; })}));
    run(action);
    // If each round began with its own step at time zero, it would take seven frames and only
    // eight rounds would fit in these 61.
    frames(61);  // ten rounds of 0.1 s after the first step
    EXPECT_EQ(count, 10);
    EXPECT_EQ(scheduler.actionCount(node), 1u);
    scheduler.removeAction(node, action.get());
    frames(10);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(scheduler.actionCount(node), 0u);
}

// The inner action has no length, so time alone would allow endless rounds in one step. The repeat
// must give up the rest of the frame after one.
TEST_F(ActionTest, RepeatForeverOfAnInstantActionFiresOnceAFrame) {
    int count = 0;
    run(repeatForever(callFunc([&] { ++count; })));
    frames(5);
    EXPECT_EQ(count, 5);
}

TEST_F(ActionTest, CallbackThatRemovesItsNodeWithCleanupIsSafe) {
    // The parent holds the only reference; the callback removes the node and reads it.
    std::weak_ptr<Node> watch = node->weak_from_this();
    int tagSeen = 0;
    node->setTag(5);
    // Copied into the callback, which uses it to read the tag after the parent has let go of the
    // node. The node must therefore be kept alive until the callback returns, yet be released by
    // the time the step is over, as the expired weak pointer shows.
    Node* n = node;
    run(sequence({delayTime(0.1f), callFunc([&, n] {
                      n->removeFromParent(true);
                      tagSeen = n->getTag();
                  }),
                  delayTime(0.1f)}));
    frames(7);
    EXPECT_EQ(tagSeen, 5);
    EXPECT_TRUE(watch.expired());
    frames(3);
    EXPECT_EQ(scheduler.actionCount(n), 0u);
}

// Instant parts of a sequence share one step, so the second callback would run in the same update
// unless the sequence notices that it was removed. The move added after it on the same node must
// not take even its first step, while the other node's action carries on in that update.
TEST_F(ActionTest, StoppingAllActionsFromACallbackTakesEffectAtOnce) {
    Node* other = root->addChild(make<Node>());
    other->setPosition(0, 0);
    bool secondRan = false;
    run(sequence({callFunc([&] { scheduler.removeAllActions(node); }),
                  callFunc([&] { secondRan = true; })}));
    run(moveTo(1.0f, {100, 0}));
    run(other, moveTo(0.1f, {10, 0}));
    frames(10);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(scheduler.actionCount(node), 0u);
    EXPECT_EQ(other->getPositionX(), 10);  // other nodes go on
}

// The delay ends on frame 7, so after six frames the node is still a child.
TEST_F(ActionTest, RemoveSelfTakesTheNodeOutOfItsParent) {
    run(sequence({delayTime(0.1f), removeSelf()}));
    frames(6);
    EXPECT_EQ(root->getChildren().size(), 1u);
    frames(1);
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(ActionTest, ActionsOfPausedOrDetachedNodesDoNotAdvance) {
    node->setPosition(0, 0);
    run(moveTo(0.1f, {60, 0}));
    frames(4);  // 0.05 s
    // Paused frames do not count as time: the move has run 3/60 s and must still be at 30 after 50
    // more. Resuming does not start a new step at time zero either, so the other 3/60 s take
    // exactly three frames.
    node->pause();
    frames(50);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(scheduler.actionCount(node), 1u);
    node->resume();
    EXPECT_EQ(framesUntilDone(node), 3);

    // This node has no parent and has not entered, so its action is kept and counted but does not
    // begin.
    NodePtr loose = make<Node>();
    run(loose.get(), moveTo(0.1f, {60, 0}));
    frames(50);
    EXPECT_EQ(loose->getPositionX(), 0);
    EXPECT_EQ(scheduler.actionCount(loose.get()), 1u);
}

}  // namespace
}  // namespace mx
