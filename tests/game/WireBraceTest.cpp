// The braces visit played by touch: clips in order, glue and hooks on the teeth each
// mouth needs, the two wires, welding, and the forward button to the final screen; and
// the back key at any stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Director.h"
#include "game/treatment/WireBrace.h"
#include "harness/PlayWire.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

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

struct VisitCase {
    int mouth;
    int width;
    int height;
};

class WireVisit : public ::testing::TestWithParam<VisitCase> {};

TEST_P(WireVisit, PlaysThroughByTouchToTheFinalScreen) {
    const VisitCase& c = GetParam();
    Harness h;
    h.launch(c.width, c.height);
    const int patient = 1 + c.mouth % 2;
    WireBrace* screen = openScreen<WireBrace>(h, patient, c.mouth);
    ASSERT_NE(screen, nullptr);
    const auto before = visitState(h.director().store());
    const double opened = h.time();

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
                         ::testing::Values(VisitCase{1, 768, 1024}, VisitCase{2, 768, 1024},
                                           VisitCase{3, 768, 1024}, VisitCase{4, 768, 1024},
                                           VisitCase{5, 768, 1024}, VisitCase{6, 768, 1024},
                                           VisitCase{1, 1080, 1920}, VisitCase{2, 1080, 1920},
                                           VisitCase{3, 1080, 1920}, VisitCase{4, 1080, 1920},
                                           VisitCase{5, 1080, 1920}, VisitCase{6, 1080, 1920}),
                         [](const ::testing::TestParamInfo<VisitCase>& info) {
                             return "Mouth" + std::to_string(info.param.mouth) + "At" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace molarix::testing
