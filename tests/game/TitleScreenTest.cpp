// The title screen's timeline and buttons, through the real frame loop and touches.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "game/menus/HelloWorld.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

class TitleScreen : public GameTest {
  protected:
    mx::Node* logo() { return only(h, "logo.png"); }
    mx::Node* closedEyes() { return only(h, "main_char_2.png"); }
    mx::Node* play() { return only(h, "play.png"); }
    mx::Node* more() { return only(h, "more-apps.png"); }
    float W() { return h.director().getWinSize().width; }
    float H() { return h.director().getWinSize().height; }
    // Steps to an absolute time since launch.
    void at(double t) { h.step(t - h.time()); }
};

TEST_F(TitleScreen, LogoDropsInAndRestsAtEightyPercent) {
    // 1.2 times the height is outside the window, and the check at 0.5 s finds the logo still
    // waiting there.
    EXPECT_EQ(logo()->getPosition(), mx::Vec2(0.5f * W(), 1.2f * H()));
    at(0.5);
    EXPECT_FLOAT_EQ(logo()->getPositionY(), 1.2f * H());
    at(0.8);
    EXPECT_LT(logo()->getPositionY(), 1.0f * H());
    at(1.3);
    EXPECT_NEAR(logo()->getPositionX(), 0.5f * W(), 0.01f);
    EXPECT_NEAR(logo()->getPositionY(), 0.8f * H(), 0.01f);
    // No running action proves that the logo has come to rest and is not just passing this height.
    EXPECT_EQ(logo()->getNumberOfRunningActions(), 0u);
}

TEST_F(TitleScreen, MascotBlinksForPointFourSecondsEveryTwoPointEight) {
    struct Moment {
        double t;
        bool shut;
    };
    // The eyes are shut at 1.1 and 1.35 and open again at 1.5. Adding the 2.8 s period gives the
    // later moments: 0.9 + 2.8 = 3.7 open, 1.1 + 2.8 = 3.9 shut, 1.5 + 2.8 = 4.3 open, and 3.9 +
    // 2.8 = 6.7 shut.
    const Moment moments[] = {{0.5, false}, {1.1, true}, {1.35, true}, {1.5, false},
                              {3.7, false}, {3.9, true}, {4.3, false}, {6.7, true}};
    for (const Moment& m : moments) {
        at(m.t);
        EXPECT_EQ(closedEyes()->isVisible(), m.shut) << "at " << m.t;
    }
}

TEST_F(TitleScreen, ButtonsSlideInFromTheRightAndSettle) {
    at(0.85);
    // Both buttons still wait beyond the right edge at 0.85 s; by 1.4 s they have reached their
    // places.
    EXPECT_FLOAT_EQ(play()->getPositionX(), 1.2f * W());
    EXPECT_FLOAT_EQ(more()->getPositionX(), 1.2f * W());
    at(1.4);
    EXPECT_NEAR(play()->getPositionX(), 0.83f * W(), 0.01f);
    EXPECT_NEAR(play()->getPositionY(), 0.45f * H(), 0.01f);
    EXPECT_NEAR(more()->getPositionX(), 0.83f * W(), 0.01f);
    EXPECT_NEAR(more()->getPositionY(), 0.27f * H(), 0.01f);
}

TEST_F(TitleScreen, PlayButtonJelliesEveryTwoSecondsAndEndsAtItsScale) {
    at(1.5);
    // Taken after the slide has ended and before the first jelly, as the size the button must
    // return to.
    const float scale = play()->getScaleX();
    EXPECT_EQ(play()->getNumberOfRunningActions(), 0u);
    at(2.05);
    EXPECT_EQ(play()->getNumberOfRunningActions(), 1u);
    at(2.8);
    EXPECT_EQ(play()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(play()->getScaleX(), scale);
    // Two seconds after the first check that found it moving, the next jelly is under way.
    at(4.05);
    EXPECT_EQ(play()->getNumberOfRunningActions(), 1u);
}

TEST_F(TitleScreen, PlayPressedTwiceLeadsOnceToTheSelectionAfterTheFade) {
    at(1.5);
    tap(h, play());
    // The second tap comes before the screen has changed. It still plays its click, but must not
    // start a second change.
    tap(h, play());
    at(1.5 + 0.3 + 0.05);
    EXPECT_EQ(countHost(h, "finishFlurry"), 1);
    int clicks = 0;
    for (const TimedEvent& e : eventsOfType(h, "effect")) {
        // The comparison adds 1 for each click sound and 0 for other effects.
        clicks += *e.event.field("file") == "click.mp3";
    }
    EXPECT_EQ(clicks, 2);
    at(1.5 + 0.3 + 0.85);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "BraceSelection");
    // Counted again after the fade, so a late second departure caused by the extra tap would show
    // here.
    EXPECT_EQ(countHost(h, "finishFlurry"), 1);
}

TEST_F(TitleScreen, MoreGamesAndPrivacyAskTheHost) {
    at(1.5);
    tap(h, more());
    EXPECT_EQ(countHost(h, "calMoreGame"), 1);
    // The count runs from the launch, so it also shows that no effect played before this tap. It
    // has to stay at 1 after the privacy button.
    EXPECT_EQ(eventsOfType(h, "effect").size(), 1u);
    tap(h, only(h, "privacy_policy_button.png"));
    EXPECT_EQ(countHost(h, "calPrivatePolicy"), 1);
    EXPECT_EQ(eventsOfType(h, "effect").size(), 1u);  // the privacy button makes no sound
    EXPECT_EQ(h.sceneName(), "HelloWorld");
}

TEST_F(TitleScreen, ReturningToTheTitleSwitchesSoundBackOnWithoutMusic) {
    // Stored before the new title is built, so the true read below can only come from that screen.
    h.director().store().setBool("sound", false);
    h.director().replaceScene(HelloWorld::scene());
    h.step(0.1);
    EXPECT_TRUE(h.director().store().getBool("sound"));
    // A count still at 1 means the new title neither played nor resumed music, although it
    // switched the sound back on.
    EXPECT_EQ(eventsOfType(h, "music").size(), 1u);  // only the launch's play
}

}  // namespace
}  // namespace molarix::testing
