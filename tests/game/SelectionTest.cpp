// The character selection screen, reached from the title by touch.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

class Selection : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The title's buttons slide in from the right first; after 1.5 s the play button is at
        // rest and can be tapped where it stands.
        h.step(1.5);
        tap(h, only(h, "play.png"));
        // The button acts after 0.3 s, the fade takes 0.8 s, and 0.1 s is margin.
        h.step(0.3 + 0.8 + 0.1);
        ASSERT_EQ(h.sceneName(), "BraceSelection");
        opened = h.time();
    }
    double opened = 0;
};

TEST_F(Selection, LaysOutThePatientsSideBySide) {
    const float W = h.director().getWinSize().width;
    const float H = h.director().getWinSize().height;
    mx::Node* one = only(h, "Dadezu.png");
    mx::Node* two = only(h, "Ziza.png");
    EXPECT_FLOAT_EQ(one->getPositionX(), 0.27f * W);
    EXPECT_FLOAT_EQ(one->getPositionY(), 0.3f * H);
    EXPECT_FLOAT_EQ(two->getPositionY(), 0.3f * H);
    // The second patient's place depends on both picture widths, with x measured from the window's
    // left. In a window 1000 wide with pictures 200 and 300 wide, it stands at 270 + 200 + 30 =
    // 500.
    EXPECT_FLOAT_EQ(two->getPositionX(), 0.27f * W + one->getBoundingBox().size.width +
                                             0.1f * two->getBoundingBox().size.width);
    EXPECT_EQ(one->getTag(), 1);
    EXPECT_EQ(two->getTag(), 2);
    EXPECT_FALSE(h.director().store().getBool("is_bottom"));
    EXPECT_EQ(
        h.hostMessages("startFlurry").back(),
        R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - BraceSelection"}})");
}

TEST_F(Selection, AsksForAnInterstitialTwoSecondsAfterItIsBuilt) {
    // The screen was built when the fade began, 0.9 s before it finished.
    h.step(0.9);
    EXPECT_EQ(countHost(h, "callAdmobIntersitial"), 0);
    h.step(0.3);
    EXPECT_EQ(countHost(h, "callAdmobIntersitial"), 1);
}

TEST_F(Selection, FirstPickOfPatientOneOpensTheDiagnosis) {
    // Drops the events so far, so a store_flush found below must come from this pick. The host
    // message count further down still includes the title's message, since countHost is not
    // affected by this.
    h.takeEvents();
    tap(h, only(h, "Dadezu.png"));
    mx::Store& store = h.director().store();
    EXPECT_EQ(store.getInt("characerSelect"), 1);
    // Picking a patient clears that patient's flag and leaves the other's set. While the flag is
    // set, a pick leads to the diagnosis.
    EXPECT_FALSE(store.getBool("char1Diag"));
    EXPECT_TRUE(store.getBool("char2Diag"));
    EXPECT_TRUE(logged(h, "NUMBER : 1"));
    EXPECT_TRUE(logged(h, "NUMBER1 : 1"));
    bool flushedAfterChoice = false;
    for (const TimedEvent& e : h.takeEvents()) {
        flushedAfterChoice |= e.event.type == "store_flush";
    }
    EXPECT_TRUE(flushedAfterChoice);
    EXPECT_EQ(countHost(h, "finishFlurry"), 2);  // the title's and this screen's
    // The fade is still running here, so the newest scene event is the old screen's; 0.2 s later
    // the diagnosis has taken over.
    h.step(0.7);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "BraceSelection");
    h.step(0.2);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "DiagnosisBrace");
}

TEST_F(Selection, PatientTwoAtTheLastStageGoesStraightToTheFinalScreen) {
    mx::Store& store = h.director().store();
    // A cleared flag stands for a diagnosis already made, so the pick skips that screen.
    store.setBool("char2Diag", false);
    // 9 lies past the last stage, so this run covers the clamp as well as the jump to the final
    // screen.
    store.setInt("mouthNumber2", 9);
    tap(h, only(h, "Ziza.png"));
    EXPECT_FALSE(logged(h, "NUMBER3 : 2"));
    h.step(0.9);
    EXPECT_EQ(h.sceneName(), "FinalBrace");
    // The stage was clamped to the last before the final screen read it; that screen
    // then started the treatment over.
    EXPECT_EQ(only(h, "mouth-7.png")->getParent(), only(h, "character-2.png"));
    EXPECT_EQ(store.getInt("mouthNumber2"), 1);
    EXPECT_TRUE(store.getBool("char2Diag"));
}

TEST_F(Selection, BackKeyReturnsToTheTitleThroughAOneSecondFade) {
    h.back();
    EXPECT_EQ(
        h.hostMessages("finishFlurry").back(),
        R"({"calling_method_name":"finishFlurry","calling_method_params":{"screenName":"Molarix - BraceSelection"}})");
    // The checks at 0.95 s and 1.05 s enclose the end of the one-second fade.
    h.step(0.95);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "BraceSelection");
    h.step(0.1);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "HelloWorld");
}

}  // namespace
}  // namespace molarix::testing
