// The autoplay bot plays whole visits by itself, frame by frame: from a first launch
// through the diagnosis to the brushing-and-bleaching visit, and on later visits
// through the cleaning screen, taking the patients in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/desktop/Autoplay.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

struct AutoplayCase {
    const char* name;
    bool laterVisits;  // both patients past their first visit, no diagnosis due
    std::vector<std::string> screens;
    const char* finishName;
    int finishes;  // finishFlurry messages of that name
    int patient;   // the last patient picked
};

const AutoplayCase kCases[] = {
    {"FirstLaunch",
     false,
     {"HelloWorld", "BraceSelection", "DiagnosisBrace", "HelloWorld", "BraceSelection",
      "DiagnosisBrace", "HelloWorld", "BraceSelection", "BrushBrace", "DrillBrace"},
     "Molarix - BrushBrace",
     1,
     1},
    {"LaterVisits",
     true,
     {"HelloWorld", "BraceSelection", "CleanBrace", "DrillBrace", "HelloWorld", "BraceSelection",
      "CleanBrace", "DrillBrace", "HelloWorld"},
     "Molarix -CleanBrace ",
     2,
     2},
};

std::vector<std::string> screensShown(const Harness& h) {
    std::vector<std::string> out;
    for (const TimedEvent& e : eventsOfType(h, "scene")) {
        out.push_back(*e.event.field("name"));
    }
    return out;
}

class AutoplayTest : public GameTest, public ::testing::WithParamInterface<AutoplayCase> {};

TEST_P(AutoplayTest, PlaysWholeVisitsByItself) {
    const AutoplayCase& c = GetParam();
    if (c.laterVisits) {
        mx::Store& store = h.director().store();
        for (const char* key : {"char1Diag", "char2Diag", "playingFirst", "playingFirst2"}) {
            store.setBool(key, false);
        }
    }
    Autoplay bot;
    constexpr int kMaxFrames = 120 * 60;
    for (int frame = 0; frame < kMaxFrames && screensShown(h).size() < c.screens.size(); ++frame) {
        h.stepFrames(1);
        bot.update();
    }
    EXPECT_EQ(screensShown(h), c.screens);
    auto finishes = h.hostMessages("finishFlurry");
    int named = 0;
    for (const std::string& json : finishes) {
        named += json.find("\"" + std::string(c.finishName) + "\"") != std::string::npos;
    }
    EXPECT_EQ(named, c.finishes) << "each visit left for the drilling screen, not by back";
    EXPECT_EQ(h.director().store().getInt("characerSelect"), c.patient);
    const int rand = h.director().store().getInt("rand");
    EXPECT_GE(rand, 1);
    EXPECT_LE(rand, 3);

    // What was played, by the sounds it made.
    const int visits = c.finishes;
    EXPECT_EQ(effectCount(h, "brush.mp3"), 200 * visits);
    EXPECT_EQ(effectCount(h, "pin-Scratcher.mp3"), visits) << "one spray per rinse";
    EXPECT_EQ(effectCount(h, "injection.mp3"), visits) << "the water sucked out";
    if (!c.laterVisits) {
        EXPECT_EQ(effectCount(h, "greenDirtRemover.mp3"), 4);
        EXPECT_EQ(effectCount(h, "energizedTrim.mp3"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Visits, AutoplayTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace molarix::testing
