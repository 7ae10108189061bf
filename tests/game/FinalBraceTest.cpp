// The final screen: the progress it writes as it is built, the mouth picture it
// shows, its advertising call and the next-patient button back to the selection.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/treatment/FinalBrace.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

// One visit to the final screen: the patient and stage stored before it opens, then the picture,
// stage and diagnosis flag expected afterwards.
struct ProgressCase {
    const char* name;
    int patient;
    int stage;          // stored when the screen opens
    const char* mouth;  // the picture shown
    int stageAfter;
    bool diagnosisAfter;
};

// Patient one's rows advance by four stages (1 to 5, 5 to 9) and patient two's by two (1 to 3, 5
// to 7). Stages 7, 0 and 11 go back to 1 and raise the diagnosis flag. The picture follows the
// stage stored before the write, except that stage 1 shows mouth-2.png.
const ProgressCase kProgress[] = {
    {"PatientOneFirstVisit", 1, 1, "mouth-2.png", 5, false},
    {"PatientOneSecondVisit", 1, 5, "mouth-5.png", 9, false},
    {"PatientOneTreatmentDone", 1, 7, "mouth-7.png", 1, true},
    {"PatientTwoFirstVisit", 2, 1, "mouth-2.png", 3, false},
    {"PatientTwoThirdVisit", 2, 5, "mouth-5.png", 7, false},
    {"PatientTwoTreatmentDone", 2, 7, "mouth-7.png", 1, true},
    {"StageZeroStartsOver", 1, 0, "mouth-0.png", 1, true},
    {"StageAboveTheLastStartsOver", 2, 11, "mouth-11.png", 1, true},
};

class FinalProgress : public GameTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(FinalProgress, WritesThePatientsProgressOnceAsItIsBuilt) {
    const ProgressCase& c = GetParam();
    // Swaps the two patients: 3 - 1 is 2 and 3 - 2 is 1.
    const int other = 3 - c.patient;
    const char* stageKey = c.patient == 1 ? "mouthNumber" : "mouthNumber2";
    const char* diagnosisKey = c.patient == 1 ? "char1Diag" : "char2Diag";
    const char* firstKey = c.patient == 1 ? "playingFirst" : "playingFirst2";
    mx::Store& store = h.director().store();
    // Cleared first, so a true found later must have been written by the screen.
    store.setBool(diagnosisKey, false);
    // Stage 3 differs from the first-run value of 1, so a wrong reset of the other patient would
    // show in the comparison.
    store.setInt(other == 1 ? "mouthNumber" : "mouthNumber2", 3);
    std::map<std::string, std::string> otherKeys;
    // Reads the state afresh at each call and leaves out the five keys this visit may change, so
    // that two calls can be compared directly.
    auto otherState = [&] {
        std::map<std::string, std::string> out;
        for (const auto& [key, value] : visitState(store)) {
            const bool mine = key == stageKey || key == diagnosisKey || key == firstKey ||
                              key == "characerSelect" || key == "is_bottom";
            if (!mine) {
                out[key] = value;
            }
        }
        return out;
    };
    store.setInt("characerSelect", c.patient);
    // Has to be taken before the screen opens, because building the screen already writes the
    // progress.
    const auto before = otherState();

    FinalBrace* screen = openScreen<FinalBrace>(h, c.patient, c.stage);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(store.getInt(stageKey), c.stageAfter);
    EXPECT_EQ(store.getBool(diagnosisKey), c.diagnosisAfter);
    EXPECT_FALSE(store.getBool(firstKey));
    EXPECT_EQ(otherState(), before) << "the other patient's keys are never touched";
    ASSERT_NE(screen->mouth(), nullptr);
    EXPECT_EQ(screen->mouth()->getTextureFile(), c.mouth);

    // Gives a late second write time to happen: patient one opened at stage 1 would then hold 9
    // instead of 5 at the last check.
    h.step(4.0);
    expectBackKeyLeavesForTheTitle(h, "Molarix - FinalBrace");
    EXPECT_EQ(store.getInt(stageKey), c.stageAfter) << "the back key keeps the advanced progress";
}

INSTANTIATE_TEST_SUITE_P(Stages, FinalProgress, ::testing::ValuesIn(kProgress),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens the screen for patient two at stage 3, so the stored stage is already 5 when a test body
// starts.
class FinalBraceTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Counted before the screen opens, so that the messages the screen sends can be told from
        // the title's.
        hostBefore = hostNames(h).size();
        screen = openScreen<FinalBrace>(h, 2, 3);
        ASSERT_NE(screen, nullptr);
    }
    FinalBrace* screen = nullptr;
    size_t hostBefore = 0;
};

TEST_F(FinalBraceTest, StandsThePatientBehindTheTableAndAsksForAnInterstitialAfterTwoSeconds) {
    const mx::Size win = h.director().getWinSize();
    mx::Sprite* table = screen->finalTable();
    mx::Sprite* character = screen->character();
    EXPECT_FLOAT_EQ(table->getBoundingBox().minY(), 0.0f) << "on the bottom edge";
    EXPECT_FLOAT_EQ(character->getBoundingBox().minY(), 0.0f);
    EXPECT_FLOAT_EQ(character->getPositionX(), win.width / 2);
    EXPECT_GT(table->getLocalZOrder(), character->getLocalZOrder());
    // The title has sent a start message of its own, so the last one belongs to this screen.
    EXPECT_EQ(
        h.hostMessages("startFlurry").back(),
        R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - FinalBrace"}})");
    EXPECT_FALSE(h.director().store().getBool("is_bottom"));

    // The two steps bracket the delay: no call at 1.95 s, exactly one at 2.05 s.
    h.step(1.95);
    EXPECT_EQ(countHost(h, "callAdmobIntersitial"), 0);
    h.step(0.1);
    EXPECT_EQ(countHost(h, "callAdmobIntersitial"), 1);
    EXPECT_EQ(hostNames(h).size(), hostBefore + 2) << "the start message and the ad call only";
    EXPECT_FALSE(screen->isTouchEnabled()) << "the screen takes no touch of its own";
}

TEST_F(FinalBraceTest, TwoTapsOnTheNextPatientButtonLeaveOnceForTheSelection) {
    h.step(0.5);
    mx::MenuItemImage* next = screen->nextPatientButton();
    ASSERT_TRUE(next && next->isShown());
    // Read before the tap, since tap() itself runs a frame and the delay counts from the press.
    const double pressed = h.time();
    tap(h, next);
    h.step(0.4);
    tap(h, next);
    EXPECT_EQ(effectCount(h, "click.mp3"), 2);
    // Steps to 0.95 s after the first tap, whatever time the taps and the pause between them used
    // up.
    h.step(pressed + 0.95 - h.time());
    EXPECT_EQ(h.sceneName(), "FinalBrace");
    EXPECT_EQ(countHost(h, "finishFlurry"), 0);
    h.step(0.1);
    EXPECT_EQ(h.sceneName(), "BraceSelection") << "at once, 1.0 s after the first tap";
    // Long enough for a second scene change, started by the second tap about 0.4 s after the
    // first, to show itself.
    h.step(2.0);
    auto finishes = h.hostMessages("finishFlurry");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_NE(finishes[0].find("\"Molarix - FinalBrace\""), std::string::npos);
    EXPECT_EQ(countHost(h, "startFlurry"), 3) << "title, final, selection: one change";
    // Stage 3 plus patient two's step of 2; a second advance would have stored 7.
    EXPECT_EQ(h.director().store().getInt("mouthNumber2"), 5) << "advanced once";
}

}  // namespace
}  // namespace molarix::testing
