// The autoplay bot plays whole visits by itself, frame by frame, taking the patients
// in turn, and says which screen it could not finish and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/desktop/Autoplay.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

// Runs the bot until it stops, at most `seconds` of game time.
void runBot(
    Harness& h, Autoplay& bot, double seconds, const std::function<void()>& eachFrame = [] {}) {
    // Sixty frames make a second, so 900 seconds allow at most 54000 frames. Within a frame the
    // game steps first, then the hook runs, then the bot acts, so the bot sees whatever the hook
    // changed in that same frame.
    const int frames = int(seconds * 60);
    for (int frame = 0; frame < frames && !bot.done(); ++frame) {
        h.stepFrames(1);
        eachFrame();
        bot.update();
    }
}

// Keeps the order in which the screens were finished, with repeats, so a test can compare whole
// visits.
std::vector<std::string> screensFinished(const Autoplay& bot) {
    std::vector<std::string> out;
    for (const FinishedScreen& f : bot.finished()) {
        out.push_back(f.screen);
    }
    return out;
}

AutoplayOptions quiet(int visits) {
    AutoplayOptions o;
    o.visits = visits;
    o.out = nullptr;
    return o;
}

// The title is finished once and the six visit screens twice, which makes 13 entries in all.
TEST_F(GameTest, AutoplayPlaysTheFirstVisitOfEachPatientToItsEnd) {
    Autoplay bot(quiet(2));
    runBot(h, bot, 900);
    ASSERT_TRUE(bot.done());
    EXPECT_EQ(bot.exitStatus(), 0) << bot.failure();
    EXPECT_EQ(bot.visitsPlayed(), 2);
    const std::vector<std::string> visit = {"BraceSelection", "DiagnosisBrace", "BrushBrace",
                                            "DrillBrace",     "WireBrace",      "FinalBrace"};
    std::vector<std::string> expected = {"HelloWorld"};
    expected.insert(expected.end(), visit.begin(), visit.end());
    expected.insert(expected.end(), visit.begin(), visit.end());
    EXPECT_EQ(screensFinished(bot), expected);
    for (const FinishedScreen& f : bot.finished()) {
        SCOPED_TRACE(f.screen);
        EXPECT_EQ(f.patient, f.visit) << "patient 1, then patient 2";
        if (f.screen == "FinalBrace") {
            // The last screen is recorded with the stage already moved on, to 5 for patient 1 and
            // 3 for patient 2. The store must hold the same numbers below.
            EXPECT_EQ(f.stage, f.patient == 1 ? 5 : 3) << "the stage after the visit";
        } else if (f.patient) {
            // Entries without a patient are skipped here. Every earlier screen of a first visit
            // still carries stage 1.
            EXPECT_EQ(f.stage, 1);
        }
    }
    mx::Store& store = h.director().store();
    EXPECT_EQ(store.getInt("mouthNumber"), 5);
    EXPECT_EQ(store.getInt("mouthNumber2"), 3);
    EXPECT_FALSE(store.getBool("playingFirst"));
    EXPECT_FALSE(store.getBool("playingFirst2"));
    EXPECT_EQ(h.sceneName(), "BraceSelection");

    // What was played, by the sounds it made.
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), 85 + 84);
    // These sounds come equally often in both visits, hence the factor of two. The counts are
    // exact, so a step played once too often fails as well.
    EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 2 * 4);
    EXPECT_EQ(effectCount(h, "brush.mp3"), 2 * 200);
    EXPECT_EQ(effectCount(h, "energizedTrim.mp3"), 2);
}

TEST_F(GameTest, AutoplayNamesTheScreenAndTheStepItCouldNotFinish) {
    mx::Store& store = h.director().store();
    // With these two flags cleared before the bot starts, the visit leads to the cleaning screen,
    // which the first visits above don't include.
    for (const char* key : {"char1Diag", "playingFirst"}) {
        store.setBool(key, false);
    }
    Autoplay bot(quiet(1));
    // The cleaning screen never lets the player touch.
    runBot(h, bot, 400, [this] {
        // Repeated on every frame of that screen, after the game's step and before the bot's turn,
        // so the bot never finds touch handling on there.
        if (h.sceneName() == "CleanBrace") {
            h.screen<mx::Layer>()->setTouchEnabled(false);
        }
    });
    ASSERT_TRUE(bot.done());
    EXPECT_EQ(bot.exitStatus(), 1);
    EXPECT_NE(bot.failure().find("CleanBrace was not finished within"), std::string::npos)
        << bot.failure();
    // The message must name the step as well as the screen, and the unfinished visit isn't
    // counted.
    EXPECT_NE(bot.failure().find("brushing the teeth"), std::string::npos) << bot.failure();
    EXPECT_EQ(bot.visitsPlayed(), 0);
}

TEST_F(GameTest, AutoplayStopsWhenAVisitIsLeftForTheTitle) {
    Autoplay bot(quiet(1));
    // Negative until the diagnosis screen is first seen with no fade running, then the game time
    // of that moment.
    double diagnosisSince = -1;
    runBot(h, bot, 120, [&] {
        if (h.sceneName() != "DiagnosisBrace" || h.director().isInTransition()) {
            return;
        }
        if (diagnosisSince < 0) {
            diagnosisSince = h.time();
        } else if (h.time() > diagnosisSince + 2.0) {
            // Puts the next deadline far beyond the 120 seconds of the run, so the back key is
            // pressed only once.
            diagnosisSince = 1e9;
            h.back();
        }
    });
    ASSERT_TRUE(bot.done());
    EXPECT_EQ(bot.exitStatus(), 1);
    EXPECT_NE(bot.failure().find("DiagnosisBrace was left for the title screen"), std::string::npos)
        << bot.failure();
}

// Ten seconds are too few for a visit, so the bot is still playing when the loop ends. runEnded()
// then turns the unfinished run into exit status 1 and a failure naming the current screen.
TEST_F(GameTest, AutoplayStoppedBeforeItsVisitsArePlayedFails) {
    Autoplay bot(quiet(1));
    runBot(h, bot, 10);
    ASSERT_FALSE(bot.done());
    EXPECT_EQ(bot.runEnded(), 1);
    EXPECT_NE(
        bot.failure().find("the game stopped on DiagnosisBrace before the visits were played"),
        std::string::npos)
        << bot.failure();
}

}  // namespace
}  // namespace molarix::testing
