// The skeleton shared by the treatment screens, seen on the cleaning and the
// brushing-and-bleaching screens: creation, blinking, the return home, the sparkle
// slots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "game/treatment/ParticleSlots.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

// What differs between the screens under test. Times are in seconds, and the blink period runs
// from one shutting of the eyes to the next.
struct ScreenCase {
    const char* name;
    std::function<TreatmentScreen*(Harness&)> open;
    const char* startName;
    const char* adMessage;  // null: no advertising message
    double touchOnAt;       // seconds after creation
    double blinkPeriod;
};

const ScreenCase kScreens[] = {
    {"CleanBrace", [](Harness& h) { return openScreen<CleanBrace>(h); }, "Molarix - CleanBrace",
     nullptr, 2.5, 3.0},
    {"BrushBrace", [](Harness& h) { return openScreen<BrushBrace>(h); }, "Molarix - BrushBrace",
     "callLeadBoltDirectDeal", 1.2, 5.0},
};

class SkeletonTest : public GameTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(SkeletonTest, CreationSendsItsNamesArmsItsAdCallAndKeepsTouchOffUntilTheToolsAreIn) {
    const ScreenCase& c = GetParam();
    // The tests compare counts from before and after the opening, so messages already sent by the
    // fixture do no harm.
    const size_t startsBefore = h.hostMessages("startFlurry").size();
    const size_t adsBefore = c.adMessage ? h.hostMessages(c.adMessage).size() : 0;
    const size_t hostBefore = hostNames(h).size();
    TreatmentScreen* screen = c.open(h);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->className(), c.name);
    auto starts = h.hostMessages("startFlurry");
    ASSERT_EQ(starts.size(), startsBefore + 1);
    // The quotes are part of the search, so a longer name that merely contains this one does not
    // pass.
    EXPECT_NE(starts.back().find(std::string("\"") + c.startName + "\""), std::string::npos);
    EXPECT_TRUE(screen->isKeypadEnabled());

    bool overlay = false;
    for (const auto& child : screen->getChildren()) {
        overlay = overlay || (child->className() == "Settings" && child->getLocalZOrder() == 27);
    }
    EXPECT_TRUE(overlay) << "the settings overlay sits on the screen at z-order 27";

    // Brackets the moment touch comes on: for CleanBrace it is still off at about 2.45 s and on at
    // about 2.55 s.
    h.step(c.touchOnAt - 0.05);
    EXPECT_FALSE(screen->isTouchEnabled());
    h.step(0.1);
    EXPECT_TRUE(screen->isTouchEnabled());

    // For BrushBrace this is 1.8 - 1.2 - 0.1 = 0.5 s, which brings the clock to about 1.75 s. The
    // advertising call must not have gone out yet; the next 0.1 s carries the clock past 1.8 s.
    h.step(1.8 - c.touchOnAt - 0.1);
    if (c.adMessage) {
        EXPECT_EQ(h.hostMessages(c.adMessage).size(), adsBefore);
    }
    h.step(0.1);
    if (c.adMessage) {
        EXPECT_EQ(h.hostMessages(c.adMessage).size(), adsBefore + 1) << "sent 1.8 s after creation";
    } else {
        EXPECT_EQ(hostNames(h).size(), hostBefore + 1) << "the start message and nothing else";
    }
}

TEST_P(SkeletonTest, TheEyesOpenAtOnceAndShutForAFifthOfASecondEveryBlinkPeriod) {
    const ScreenCase& c = GetParam();
    TreatmentScreen* screen = c.open(h);
    ASSERT_NE(screen, nullptr);
    const double p = c.blinkPeriod;
    // Samples lie on both sides of each change. With a period of 3 s the eyes are open at 2.95,
    // shut at 3.05 and 3.15, and open again at 3.25, which holds the shut time near 0.2 s.
    const struct {
        double t;
        bool shut;
    } samples[] = {
        {0.0, true},           {0.15, false},       {p - 0.05, false},
        {p + 0.05, true},      {p + 0.15, true},    {p + 0.25, false},
        {2 * p - 0.05, false}, {2 * p + 0.1, true}, {2 * p + 0.3, false},
    };
    double now = 0;
    for (const auto& s : samples) {
        // Steps by the difference from the last sample, so the times must be in rising order.
        h.step(s.t - now);
        now = s.t;
        EXPECT_EQ(screen->eyesShut(), s.shut) << "at " << s.t << " s";
        EXPECT_EQ(screen->eyeClose()->isVisible(), s.shut) << "at " << s.t << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SkeletonTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// A dropped tool comes home in |(x + y) / 2700| s from where it was let go, and touch
// comes back 0.2 s after it arrives.
TEST_F(GameTest, ADroppedToolTakesLongerToComeHomeFromHigherAndFurtherRight) {
    CleanBrace* screen = openScreen<CleanBrace>(h);
    ASSERT_NE(screen, nullptr);
    // Past the 2.5 s at which this screen turns touch on.
    h.step(3.1);
    BrushingScene s = findBrushing(h, "character-1.png", "mouth-2.png");
    const mx::Vec2 home = s.brush->getPosition();
    const mx::Size win = h.director().getWinSize();
    const double frame = h.director().getAnimationInterval();
    // Fractions of the window, each further right and higher than the one before, so x + y grows.
    // In a 768x1024 window the sums are about 200, 909 and 1633, giving trips of about 0.07, 0.34
    // and 0.60 s.
    const mx::Vec2 drops[] = {{0.1f, 0.12f}, {0.85f, 0.25f}, {0.9f, 0.92f}};
    double previous = 0;
    for (mx::Vec2 f : drops) {
        const mx::Vec2 at{f.x * win.width, f.y * win.height};
        SCOPED_TRACE(::testing::Message() << "dropped at " << at.x << ", " << at.y);
        Hand brush(h, s.brush);
        brush.grab(s.toolsBut(s.brush));
        brush.moveTo(at);
        const mx::Vec2 dropped = s.brush->getPosition();
        // The tool must stand exactly under the finger, since the expected time is worked out from
        // where it was dropped.
        ASSERT_NEAR(dropped.x, at.x, 0.01f);
        ASSERT_NEAR(dropped.y, at.y, 0.01f);
        brush.lift();
        EXPECT_FALSE(screen->isTouchEnabled());
        double took = frame;  // the lift's own frame
        // The 3 s cap makes a tool that never gets home fail the checks below instead of hanging
        // the test.
        while (std::hypot(s.brush->getPositionX() - home.x, s.brush->getPositionY() - home.y) >
                   0.01f &&
               took < 3.0) {
            h.stepFrames(1);
            took += frame;
        }
        const double expected = std::fabs((dropped.x + dropped.y) / 2700.0);
        EXPECT_NEAR(took, expected, 2.5 * frame);
        EXPECT_GT(took, previous);
        previous = took;
        EXPECT_EQ(s.brush->getPosition(), home);
        // Brackets the 0.2 s delay: touch is still off two frames before it has passed and on one
        // frame after. At 1/60 s a frame that is about 0.167 s and 0.217 s.
        h.step(0.2 - 2 * frame);
        EXPECT_FALSE(screen->isTouchEnabled());
        h.step(3 * frame);
        EXPECT_TRUE(screen->isTouchEnabled());
    }
}

// Under Chain, arming slot 0 is enough, as each take opens the slot after it. Under Armed, every
// slot has to be armed for itself; a take that finds the next slot unarmed returns nothing and
// does not use it up. Slots go out by number, not by arming order: 2 is armed before 1, yet 1 is
// taken first.
TEST(ParticleSlotsTest, SparklesTakeTheArmedSlotsInTheirOrder) {
    using treatment::ParticleSlots;
    using treatment::SlotRule;
    ParticleSlots chain(4, SlotRule::Chain);
    chain.arm(0);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(chain.take(), slot);
    }
    EXPECT_EQ(chain.take(), std::nullopt) << "past the last slot the sparkle is not placed";

    ParticleSlots armed(3, SlotRule::Armed);
    armed.arm(0);
    EXPECT_EQ(armed.take(), 0);
    EXPECT_EQ(armed.take(), std::nullopt) << "nothing armed the next slot";
    armed.arm(2);
    armed.arm(1);
    EXPECT_EQ(armed.take(), 1);
    EXPECT_EQ(armed.take(), 2);
}

}  // namespace
}  // namespace molarix::testing
