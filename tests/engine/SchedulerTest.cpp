// The scheduler's timers, driven directly frame by frame at 1/60 s.
#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace mx {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SchedulerTest : public ::testing::Test {
  protected:
    SchedulerTest() {
        root = make<Node>();
        node = root->addChild(make<Node>());
        root->onEnter();
    }
    // Runs `n` frames; returns the 1-based frame numbers on which `count` grew.
    std::vector<int> frames(int n, const int& count, float dt = kFrame) {
        std::vector<int> grew;
        for (int i = 1; i <= n; ++i) {
            const int before = count;
            scheduler.update(dt);
            if (count != before) {
                grew.push_back(i);
            }
        }
        return grew;
    }
    void run(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            scheduler.update(dt);
        }
    }

    Scheduler scheduler;
    NodePtr root;
    Node* node;
    int fired = 0;
};

struct OnceCase {
    float delay;
    int frame;
};

class OnceTimerTest : public SchedulerTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(OnceTimerTest, FiresOnceOnTheFrameItsDelayIsReached) {
    scheduler.schedule(
        node, "once", [this](float) { ++fired; }, 0, 0, GetParam().delay);
    EXPECT_EQ(frames(GetParam().frame + 60, fired), std::vector<int>{GetParam().frame});
    EXPECT_FALSE(scheduler.isScheduled(node, "once"));
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Delays, OnceTimerTest,
                         ::testing::Values(OnceCase{0.5f, 30}, OnceCase{0.1f, 6},
                                           OnceCase{1.0f, 60}, OnceCase{2.0f, 120},
                                           OnceCase{0.0f, 1}));

struct RepeatCase {
    float interval;
    unsigned repeat;
    float delay;
    std::vector<int> frames;  // within the first 90 frames
};

class RepeatTimerTest : public SchedulerTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTimerTest, FiresRepeatPlusOneTimes) {
    const RepeatCase& c = GetParam();
    scheduler.schedule(
        node, "t", [this](float) { ++fired; }, c.interval, c.repeat, c.delay);
    EXPECT_EQ(frames(90, fired), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RepeatTimerTest,
    ::testing::Values(
        // interval 0.25, two extra runs, no delay: the first run after one interval
        RepeatCase{0.25f, 2, 0, {15, 30, 45}},
        // after a delay, then every interval
        RepeatCase{0.1f, 3, 0.5f, {30, 36, 42, 48}},
        // for ever
        RepeatCase{0.5f, kRepeatForever, 0, {30, 60, 90}},
        // interval 0: once a frame
        RepeatCase{0, 4, 0, {1, 2, 3, 4, 5}},
        // interval 0 after a delay
        RepeatCase{0, 2, 1.0f, {60, 61, 62}}));

TEST_F(SchedulerTest, RunsAsOftenAsTheIntervalFitsIntoALongFrame) {
    std::vector<float> got;
    scheduler.schedule(
        node, "t", [&](float dt) { got.push_back(dt); }, 0.1f, kRepeatForever, 0);
    scheduler.update(0.25f);
    EXPECT_EQ(got.size(), 2u);
    scheduler.update(0.05f);  // the 0.05 left over plus this one make a third
    EXPECT_EQ(got.size(), 3u);
    EXPECT_FLOAT_EQ(got[0], 0.1f);

    // A once-a-frame timer runs once however long the frame.
    int perFrame = 0;
    scheduler.schedule(
        node, "frame", [&](float) { ++perFrame; }, 0, kRepeatForever, 0);
    scheduler.update(1.0f);
    EXPECT_EQ(perFrame, 1);
}

TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    int second = 0;
    // Two runs, every 0.5 s; scheduled again at once with 0.1 s, for ever, after 2 s.
    scheduler.schedule(
        node, "t", [this](float) { ++fired; }, 0.5f, 1, 0);
    scheduler.schedule(
        node, "t", [&](float) { ++second; }, 0.1f, kRepeatForever, 2.0f);
    EXPECT_EQ(scheduler.timerCount(), 1u);
    // The first call-back, the original repeat and no delay; the new interval.
    EXPECT_EQ(frames(300, fired), (std::vector<int>{6, 12}));
    EXPECT_EQ(second, 0);
}

TEST_F(SchedulerTest, ReschedulingMidWayKeepsTheTimeGathered) {
    scheduler.schedule(
        node, "t", [this](float) { ++fired; }, 1.0f, kRepeatForever, 0);
    run(20);  // 0.33 s gathered
    scheduler.schedule(
        node, "t", [](float) {}, 0.1f, 0, 0);
    scheduler.update(kFrame);  // 0.35 s: three runs of 0.1 fit
    EXPECT_EQ(fired, 3);
}

TEST_F(SchedulerTest, CallbackMayUnscheduleItselfAndScheduleAgain) {
    int fresh = 0;
    scheduler.schedule(
        node, "t",
        [&](float) {
            if (++fired == 3) {
                scheduler.unschedule(node, "t");
                EXPECT_FALSE(scheduler.isScheduled(node, "t"));
                // The same key afresh, and another one.
                scheduler.schedule(
                    node, "t", [&](float) { ++fresh; }, 0, 0, 0.5f);
                scheduler.schedule(
                    node, "other", [&](float) { ++fresh; }, 0, 0, 0.5f);
            }
        },
        0.1f, kRepeatForever, 0);
    // A long frame: the loop stops at the unscheduling.
    scheduler.update(0.35f);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(scheduler.isScheduled(node, "t"));
    EXPECT_EQ(frames(30, fresh), std::vector<int>{30});
    EXPECT_EQ(fresh, 2);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

TEST_F(SchedulerTest, OnceTimerMayScheduleItsOwnKeyFromItsCallback) {
    std::function<void(float)> again = [&](float) {
        if (++fired < 3) {
            scheduler.schedule(node, "loop", again, 0, 0, 0.5f);
        }
    };
    scheduler.schedule(node, "loop", again, 0, 0, 0.5f);
    EXPECT_EQ(frames(200, fired), (std::vector<int>{30, 60, 90}));
}

TEST_F(SchedulerTest, TimersOfNodesOutsideTheRunningSceneDoNotAdvance) {
    NodePtr loose = make<Node>();  // never entered
    int looseRuns = 0;
    scheduler.schedule(
        loose.get(), "t", [&](float) { ++looseRuns; }, 0, 0, 0.5f);
    run(100);
    EXPECT_EQ(looseRuns, 0);
    // It starts counting once it enters.
    root->addChild(loose);
    EXPECT_EQ(frames(30, looseRuns), std::vector<int>{30});

    // Leaving stops the count; coming back resumes it.
    scheduler.schedule(
        node, "t", [this](float) { ++fired; }, 0, 0, 0.5f);
    run(10);
    node->onExit();
    run(100);
    EXPECT_EQ(fired, 0);
    node->onEnter();
    EXPECT_EQ(frames(30, fired), std::vector<int>{20});
}

TEST_F(SchedulerTest, TimersOfPausedNodesAndOfChildrenOfPausedNodesDoNotAdvance) {
    Node* child = node->addChild(make<Node>());
    int childRuns = 0;
    scheduler.schedule(
        node, "t", [this](float) { ++fired; }, 0, 0, 0.5f);
    scheduler.schedule(
        child, "t", [&](float) { ++childRuns; }, 0, 0, 0.5f);
    run(15);
    node->pause();
    EXPECT_FALSE(child->isActive());
    run(100);
    EXPECT_EQ(fired + childRuns, 0);
    node->resume();
    run(14);
    EXPECT_EQ(fired + childRuns, 0);
    run(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(childRuns, 1);
}

TEST_F(SchedulerTest, NodeRemovedFromItsOwnTimerStaysValidUntilTheCallbackReturns) {
    std::weak_ptr<Node> watch = node->weak_from_this();
    int tagAfterRemoval = 0;
    node->setTag(7);
    scheduler.schedule(
        node, "t",
        [&](float) {
            node->removeFromParent(true);  // the parent held the only reference
            tagAfterRemoval = node->getTag();
        },
        0.1f, kRepeatForever, 0);
    run(6);
    EXPECT_EQ(tagAfterRemoval, 7);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(scheduler.timerCount(), 0u);
    run(10);  // nothing left to run
}

TEST_F(SchedulerTest, EntriesOfDestroyedNodesAreDropped) {
    {
        NodePtr temp = make<Node>();
        root->addChild(temp);
        scheduler.schedule(
            temp.get(), "t", [this](float) { ++fired; }, 0, kRepeatForever, 0);
        scheduler.addAction(temp.get(), delayTime(10));
        root->removeChild(temp.get(), false);  // no cleanup: the entries stay behind
    }
    EXPECT_EQ(scheduler.timerCount(), 1u);
    run(1);
    EXPECT_EQ(scheduler.timerCount(), 0u);
    EXPECT_EQ(fired, 0);
}

TEST_F(SchedulerTest, TimersRunBeforeActions) {
    std::vector<std::string> order;
    scheduler.addAction(node, callFunc([&] { order.push_back("action"); }));
    scheduler.schedule(
        node, "t",
        [&](float) {
            order.push_back("timer");
            // Run from a timer: its first step is this same frame.
            scheduler.addAction(node, callFunc([&] { order.push_back("from timer"); }));
        },
        0, 0, 0);
    run(1);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "action", "from timer"}));
}

TEST_F(SchedulerTest, UnscheduleAllStopsOnlyThatNodesTimers) {
    Node* other = root->addChild(make<Node>());
    int otherRuns = 0;
    scheduler.schedule(
        node, "a", [this](float) { ++fired; }, 0, kRepeatForever, 0);
    scheduler.schedule(
        node, "b", [this](float) { ++fired; }, 0, kRepeatForever, 0);
    scheduler.schedule(
        other, "a", [&](float) { ++otherRuns; }, 0, kRepeatForever, 0);
    scheduler.unscheduleAll(node);
    run(3);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(otherRuns, 3);
    EXPECT_TRUE(scheduler.isScheduled(other, "a"));
    EXPECT_FALSE(scheduler.isScheduled(node, "a"));
}

}  // namespace
}  // namespace mx
