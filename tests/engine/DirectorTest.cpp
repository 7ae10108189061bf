// Scene changes at once and through fades, the frame loop, and the events the
// director reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/RenderList.h"
#include "engine/core/Sprite.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx::testing {
namespace {

using DirectorTest = HeadlessDirectorTest;
using Names = std::vector<std::string>;

// Runs one scene with no frame drawn: the first scene does not wait for the end of a frame as a
// later replacement does. With no fade on, the running scene and the shown one are the same
// object.
TEST_F(DirectorTest, FirstSceneRunsAtOnceAndIsReported) {
    ProbeLayer* layer = nullptr;
    director().runWithScene(probeScene("Title", &layer));
    EXPECT_EQ(director().getRunningScene()->className(), "Title");
    EXPECT_EQ(director().getShownScene(), director().getRunningScene());
    EXPECT_TRUE(layer->isRunning());
    EXPECT_EQ(eventsOf("scene", "name"), Names{"Title"});
}

// Follows a change without a fade through its two stages: replaceScene leaves A running, and the
// frame after it makes the swap, enters B, releases A and reports B.
TEST_F(DirectorTest, ImmediateChangeTakesEffectAtTheEndOfTheNextFrame) {
    ProbeLayer* a = nullptr;
    ProbeLayer* b = nullptr;
    ScenePtr sceneA = probeScene("A", &a);
    // The scene is moved into the director below, so the test holds no reference of its own and
    // this weak pointer tells when the director lets go.
    std::weak_ptr<Scene> weakA = sceneA;
    int ticks = 0;
    a->schedule(
        "tick", [&](float) { ++ticks; }, 0.05f);
    director().runWithScene(std::move(sceneA));
    // Six frames at 60 a second are 0.1 s, enough for a timer of 0.05 s to fire. It was scheduled
    // before the scene ran and still counts once the scene does.
    frames(6);
    ASSERT_GT(ticks, 0);

    director().replaceScene(probeScene("B", &b));
    EXPECT_EQ(director().getRunningScene()->className(), "A");
    EXPECT_EQ(b->entered, 0);

    frames(1);
    EXPECT_EQ(director().getRunningScene()->className(), "B");
    EXPECT_EQ(b->entered, 1);
    EXPECT_TRUE(weakA.expired()) << "the replaced scene is released";
    // The parentheses keep the comma inside the braces from splitting the macro's arguments; a
    // list of one name does without them.
    EXPECT_EQ(eventsOf("scene", "name"), (Names{"A", "B"}));
}

// Two changes asked for by one callback: only the first is taken, whatever their kinds.
struct TwoChanges {
    const char* name;
    float first;  // 0: at once, else a fade of that length
    float second;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of TwoChanges. Without it a failure would show the parameter as raw bytes.
void PrintTo(const TwoChanges& c, std::ostream* os) {
    *os << c.name;
}

class FirstChangeWins : public HeadlessDirectorTest,
                        public ::testing::WithParamInterface<TwoChanges> {};

// A timer of scene A asks for B and then for C within one callback, so both requests reach the
// director before the frame that could act on the first has ended. B must win for each pairing of
// an immediate change and a fade.
TEST_P(FirstChangeWins, LaterChangesAreIgnored) {
    const TwoChanges& c = GetParam();
    ProbeLayer* a = nullptr;
    ProbeLayer* b = nullptr;
    ProbeLayer* other = nullptr;
    ScenePtr sceneB = probeScene("B", &b);
    ScenePtr sceneC = probeScene("C", &other);
    std::weak_ptr<Scene> weakC = sceneC;
    // Picks the overload by the length: 0 calls the one without a duration, so that path is tested
    // itself and not a fade of no length.
    auto change = [](ScenePtr s, float fade) {
        if (fade > 0) {
            Director::get().replaceScene(std::move(s), fade);
        } else {
            Director::get().replaceScene(std::move(s));
        }
    };
    director().runWithScene(probeScene("A", &a));
    a->scheduleOnce(
        "go",
        [&](float) {
            // The scenes are passed as copies, so the test's own pointers keep both alive until
            // they are reset below.
            change(sceneB, c.first);
            change(sceneC, c.second);
        },
        0.1f);
    // The requests come at 0.1 s and a fade takes 0.5 s, so 2 s also leave time for a second
    // change to show itself, were it taken by mistake.
    seconds(2.0);
    // Read before sceneC is reset, since the layer may go with its scene. After the reset only the
    // director could still hold C, so the expired weak pointer shows that the ignored request was
    // not kept for later.
    EXPECT_EQ(other->entered, 0);
    sceneB.reset();
    sceneC.reset();
    EXPECT_EQ(director().getRunningScene()->className(), "B");
    EXPECT_FALSE(director().isInTransition());
    EXPECT_TRUE(weakC.expired());
    EXPECT_EQ(eventsOf("scene", "name"), (Names{"A", "B"}));
}

// The last argument makes the tests' suffixes from the names, which GoogleTest requires to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Director, FirstChangeWins,
                         ::testing::Values(TwoChanges{"ImmediateThenImmediate", 0, 0},
                                           TwoChanges{"ImmediateThenFade", 0, 0.5f},
                                           TwoChanges{"FadeThenImmediate", 0.5f, 0},
                                           TwoChanges{"FadeThenFade", 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time from the start of the fade: at 0.2 s B asks for C, at 0.5 s the test asks for D, at 0.95 s
// the fade is still on and only A has been reported, and at 1.05 s it has ended and C runs. B is
// reported although it gives way almost at once.
TEST_F(DirectorTest, ChangeAskedByTheIncomingSceneDuringAFadeFollowsTheFade) {
    ProbeLayer* b = nullptr;
    director().runWithScene(probeScene("A"));
    director().replaceScene(probeScene("B", &b), 1.0f);
    b->scheduleOnce(
        "leave", [this](float) { director().replaceScene(probeScene("C")); }, 0.2f);
    seconds(0.5);
    director().replaceScene(probeScene("D"), 0.5f);  // only the first one asked for follows
    seconds(0.45);
    EXPECT_EQ(eventsOf("scene", "name"), (Names{"A"}));
    seconds(0.1);
    EXPECT_EQ(director().getRunningScene()->className(), "C");
    // Long enough for a change to D, with its fade of 0.5 s, to have come through if it had been
    // queued behind C.
    seconds(1.0);
    EXPECT_EQ(director().getRunningScene()->className(), "C");
    EXPECT_EQ(eventsOf("scene", "name"), (Names{"A", "B", "C"}));
}

// Checks a fade of 1 s at its start, at 0.4 s, at 0.6 s and at 1.05 s. The running scene changes
// when the fade starts, the shown scene at its middle, and the event comes at its end.
TEST_F(DirectorTest, FadeRunsTheIncomingSceneAndPausesTheOutgoing) {
    ProbeLayer* a = nullptr;
    ProbeLayer* b = nullptr;
    ScenePtr sceneA = probeScene("A", &a);
    std::weak_ptr<Scene> weakA = sceneA;
    int outgoingTicks = 0;
    a->schedule(
        "tick", [&](float) { ++outgoingTicks; }, 0.05f);
    director().runWithScene(std::move(sceneA));
    frames(10);

    ScenePtr sceneB = probeScene("B", &b);
    bool incomingTimerFired = false;
    b->scheduleOnce(
        "early", [&](float) { incomingTimerFired = true; }, 0.3f);
    director().replaceScene(std::move(sceneB), 1.0f);
    // No frame runs between the request and the checks below, so they see what replaceScene does
    // within the call itself.
    const int ticksAtStart = outgoingTicks;

    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(director().getRunningScene()->className(), "B");
    EXPECT_EQ(director().getShownScene()->className(), "A");
    EXPECT_EQ(b->entered, 1) << "the incoming scene starts when the fade does";

    seconds(0.4);
    EXPECT_TRUE(incomingTimerFired) << "the incoming scene's timers count during the fade";
    EXPECT_EQ(outgoingTicks, ticksAtStart) << "the outgoing scene is paused";
    EXPECT_EQ(director().getShownScene()->className(), "A");
    // Paused is not the same as left: the outgoing layer still counts as running while its timers
    // stand still.
    EXPECT_TRUE(a->isRunning());

    seconds(0.2);
    EXPECT_EQ(director().getShownScene()->className(), "B");
    EXPECT_EQ(eventsOf("scene", "name"), Names{"A"}) << "reported when the fade ends";

    seconds(0.45);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(eventsOf("scene", "name"), (Names{"A", "B"}));
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(outgoingTicks, ticksAtStart);
}

// Samples the overlay's alpha on each frame of a fade in a colour other than black, then checks
// the curve: up to full at the middle, down again, with no step back on either side.
TEST_F(DirectorTest, FadeOverlayRisesToFullThenFallsAway) {
    director().runWithScene(probeScene("A"));
    director().replaceScene(probeScene("B"), 1.0f, Color3B{10, 20, 30});
    std::vector<int> alpha;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (!director().isInTransition()) {
            break;
        }
        const auto& quads = director().lastFrame().quads;
        ASSERT_FALSE(quads.empty());
        // The overlay is the last quad because it is drawn over the scene. Its corner 2, opposite
        // the origin, must reach the far corner of the 768 x 1024 screen.
        const DrawQuad& overlay = quads.back();
        EXPECT_EQ(overlay.color.r, 10);
        EXPECT_EQ(overlay.color.b, 30);
        EXPECT_EQ(overlay.corners[2], (Vec2{768, 1024}));
        alpha.push_back(overlay.color.a);
    }
    ASSERT_GE(alpha.size(), 50u);
    size_t peak = 0;
    for (size_t i = 0; i < alpha.size(); ++i) {
        // The strict comparison keeps the first of equal maxima, so a peak held for several frames
        // counts as part of the fall, where equal neighbours are allowed.
        if (alpha[i] > alpha[peak]) {
            peak = i;
        }
    }
    EXPECT_GE(alpha[peak], 250);
    // Half of 1 s at 60 frames a second is frame 30; the tolerance admits indices 29 to 31.
    EXPECT_NEAR(static_cast<double>(peak), 30.0, 1.5);
    for (size_t i = 1; i < alpha.size(); ++i) {
        if (i <= peak) {
            EXPECT_GE(alpha[i], alpha[i - 1]) << i;
        } else {
            EXPECT_LE(alpha[i], alpha[i - 1]) << i;
        }
    }
    // A straight rise to 255 over 30 frames starts at about 255 / 30 = 8.5, hence the limit of 10
    // at both ends.
    EXPECT_LE(alpha.front(), 10);
    EXPECT_LE(alpha.back(), 10);
    // The loop may stop at its bound of 60 with the fade still on, so one more frame is run before
    // looking for leftovers.
    frames(1);
    EXPECT_TRUE(director().lastFrame().quads.empty()) << "no overlay once the fade is over";
}

// Here the fade colour is left at its default. In the second half, while B is shown, the sprite's
// own colour must rise from black to 200, 100, 50 with its alpha at 255 and no second quad.
TEST_F(DirectorTest, AFadeToBlackDimsTheFrameAsBlackOverItWouldWithoutAQuadMore) {
    director().runWithScene(probeScene("A"));
    ScenePtr b = probeScene("B");
    auto sprite = Sprite::createWithTexture(whiteTexture());
    sprite->setColor(Color3B{200, 100, 50});
    b->addChild(sprite);
    director().replaceScene(b, 1.0f);
    std::vector<int> red;
    while (director().isInTransition()) {
        frames(1);
        const auto& quads = director().lastFrame().quads;
        // Skips the first half, when A is shown, and the frame on which the fade ends, when the
        // sprite is back at full colour.
        if (director().getShownScene() == b.get() && director().isInTransition()) {
            if (quads.empty()) {
                red.push_back(0);  // at full black nothing is left to draw
                continue;
            }
            ASSERT_EQ(quads.size(), 1u) << "no overlay";
            EXPECT_EQ(quads[0].color.a, 255);
            // Its colours stay in proportion as they fall.
            EXPECT_NEAR(quads[0].color.g * 2, quads[0].color.r, 2);
            // Green is half of red and blue a quarter, so one unit of rounding in them counts as 2
            // and 4 units of red.
            EXPECT_NEAR(quads[0].color.b * 4, quads[0].color.r, 4);
            red.push_back(quads[0].color.r);
        }
    }
    // The second half lasts about 30 frames. Red moves by about 200 / 30 = 6.7 a frame, so it
    // starts below 20 and its last dimmed value is near 200 * 29 / 30 = 193.
    ASSERT_GE(red.size(), 25u);
    EXPECT_LE(red.front(), 20);
    EXPECT_TRUE(std::is_sorted(red.begin(), red.end()));
    EXPECT_GE(red.back(), 190);
    frames(1);
    ASSERT_EQ(director().lastFrame().quads.size(), 1u);
    EXPECT_EQ(director().lastFrame().quads[0].color.r, 200);

    // Added light saturates, which scaling cannot follow: then black is laid over.
    sprite->setBlendMode(BlendMode::Additive);
    director().replaceScene(probeScene("C"), 1.0f);
    // Three frames are 0.05 s, well inside the first half, so B is still the scene shown. Its quad
    // keeps its full 200 and the black one follows it.
    frames(3);
    ASSERT_EQ(director().lastFrame().quads.size(), 2u);
    EXPECT_EQ(director().lastFrame().quads[0].color.r, 200);
    EXPECT_EQ(director().lastFrame().quads[1].color.r, 0);
}

// The fade lasts 30 frames and input is sent on 25 of them, past the middle at 15, so it arrives
// while each of the two scenes is the one shown.
TEST_F(DirectorTest, TouchesAndBackKeyAreIgnoredDuringAFade) {
    ProbeLayer* a = nullptr;
    ProbeLayer* b = nullptr;
    director().runWithScene(probeScene("A", &a));
    ScenePtr sceneB = probeScene("B", &b);
    for (ProbeLayer* l : {a, b}) {
        l->setTouchEnabled(true);
        l->setKeypadEnabled(true);
    }
    director().replaceScene(std::move(sceneB), 0.5f);
    for (int i = 0; i < 25; ++i) {
        director().handleTouches(TouchPhase::Began, {{0, {100, 100}}});
        director().handleTouches(TouchPhase::Ended, {{0, {100, 100}}});
        director().handleBackKey();
        frames(1);
    }
    EXPECT_TRUE(a->calls.empty());
    EXPECT_TRUE(b->calls.empty());
    EXPECT_EQ(a->backs + b->backs, 0);

    // This brings the time to about 0.62 s, past the fade of 0.5 s. The single call recorded
    // afterwards shows that the earlier touches were dropped and not held back for later delivery.
    seconds(0.2);
    ASSERT_FALSE(director().isInTransition());
    director().handleTouches(TouchPhase::Began, {{0, {100, 100}}});
    director().handleBackKey();
    EXPECT_EQ(b->calls, Names{"began:0"});
    EXPECT_EQ(b->backs, 1);
}

TEST_F(DirectorTest, InputBeforeAnySceneIsDropped) {
    director().handleTouches(TouchPhase::Began, {{0, {1, 1}}});
    director().handleBackKey();
    frames(1);
    EXPECT_EQ(director().getRunningScene(), nullptr);
}

// The fixture runs 2 s of frames against a stopped loop, and neither the clock nor the frame count
// moves. After the restart the timer of 0.5 s needs its whole delay: not fired at 0.45 s, fired by
// 0.55 s.
TEST_F(DirectorTest, NoTimePassesWhileTheLoopIsStopped) {
    ProbeLayer* a = nullptr;
    director().runWithScene(probeScene("A", &a));
    bool fired = false;
    a->scheduleOnce(
        "later", [&](float) { fired = true; }, 0.5f);
    director().stopAnimation();
    seconds(2.0);
    EXPECT_FALSE(fired);
    EXPECT_EQ(director().time(), 0.0);
    EXPECT_EQ(director().frameCount(), 0u);

    director().startAnimation();
    seconds(0.45);
    EXPECT_FALSE(fired);
    seconds(0.1);
    EXPECT_TRUE(fired);
}

// The view's y runs down from the top and the location's up from the bottom: 1024 - 24 = 1000. The
// point as it came in stays available in view.
TEST_F(DirectorTest, TouchLocationsAreFlippedToScreenSpace) {
    ProbeLayer* a = nullptr;
    director().runWithScene(probeScene("A", &a));
    a->setTouchEnabled(true);
    director().handleTouches(TouchPhase::Began, {{3, {10, 24}}});
    ASSERT_EQ(a->lastTouches.size(), 1u);
    EXPECT_EQ(a->lastTouches[0].id, 3);
    EXPECT_EQ(a->lastTouches[0].location, (Vec2{10, 1000}));
    EXPECT_EQ(a->lastTouches[0].view, (Vec2{10, 24}));
}

// The second end() must add no event, and the frames asked for afterwards must not be counted.
TEST_F(DirectorTest, EndIsReportedOnceAndStopsTheLoop) {
    director().runWithScene(probeScene("A"));
    director().end();
    director().end();
    frames(3);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(eventsOf("end").size(), 1u);
    EXPECT_EQ(director().frameCount(), 0u);
}

// What a request holds on to is let go while the director shuts down; code that runs
// then (a destructor) and asks for the network gets a client that sends nothing.
TEST_F(DirectorTest, TheNetworkAsAskedForDuringTeardownSendsNothing) {
    int lateRequests = 0;
    // The deleter stands in for a destructor that uses the network. It counts only after get() has
    // returned, so the final check shows that the call went through during the teardown.
    std::shared_ptr<void> target(new int(0), [&lateRequests](void* p) {
        delete static_cast<int*>(p);
        Director::get().http().get("http://127.0.0.1:9/late", "late", nullptr,
                                   [](const HttpResponse&) { ADD_FAILURE() << "delivered"; });
        ++lateRequests;
    });
    // Moving the target leaves the request as its only owner. A copy kept here would put off the
    // deleter until the end of the test, after the check.
    director().http().get("http://127.0.0.1:9/", "first", std::move(target),
                          [](const HttpResponse&) {});
    Director::uninstall();
    EXPECT_EQ(lateRequests, 1);
}

}  // namespace
}  // namespace mx::testing
