// The settings overlay: open and close, the sound switch and the home button.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "game/menus/Settings.h"
#include "game/shell/BraceSelection.h"
#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

// Every screen that carries the overlay.
struct OverlayScreen {
    // Compared with the running scene's name and also used as the test's name suffix, so it must
    // be unique and hold only letters, digits or underscores.
    const char* name;
    // A function and not a finished scene, because this table is set up before any game is
    // launched; each test builds its own scene from it.
    mx::ScenePtr (*make)();
};
const OverlayScreen kOverlayScreens[] = {
    {"BraceSelection", &BraceSelection::scene},
    {"CleanBrace", &CleanBrace::scene},
    {"BrushBrace", &BrushBrace::scene},
};

// GameTest brings the launched game and WithParamInterface adds the parameter, so every TEST_P
// below runs once for each row of the table.
class SettingsOverlay : public GameTest, public ::testing::WithParamInterface<OverlayScreen> {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Replaces the title directly, without play button or fade, so 0.1 s is enough for the new
        // scene to be running.
        h.director().replaceScene(GetParam().make());
        h.step(0.1);
        ASSERT_EQ(h.sceneName(), GetParam().name);
        // Removes the events of the launch and the scene change, so the tests read only what they
        // cause themselves.
        h.takeEvents();
    }
    void openOverlay() {
        tap(h, only(h, "setting.png"));
        h.step(0.3);
    }
    // Returns the music operations since the last time events were taken. It takes events of all
    // types, so a test that needs other events must read them before calling this.
    std::vector<std::string> musicOps() {
        std::vector<std::string> ops;
        for (const TimedEvent& e : h.takeEvents()) {
            if (e.event.type == "music") {
                ops.push_back(*e.event.field("op"));
            }
        }
        return ops;
    }
};

TEST_P(SettingsOverlay, SettingsButtonOpensAndClosesTheButtons) {
    mx::Node* settings = only(h, "setting.png");
    openOverlay();
    mx::Node* sound = only(h, "volume.png");
    mx::Node* home = only(h, "home.png");
    EXPECT_GT(sound->getPositionX(), settings->getPositionX());
    EXPECT_GT(home->getPositionX(), sound->getPositionX());
    EXPECT_FLOAT_EQ(sound->getPositionY(), settings->getPositionY());
    tap(h, settings);
    h.step(0.3);
    EXPECT_TRUE(h.findTexture("volume.png").empty());
    EXPECT_TRUE(h.findTexture("home.png").empty());
}

TEST_P(SettingsOverlay, SoundSwitchPausesThenResumesTheMusic) {
    openOverlay();
    // Called only to discard what opening the overlay may have logged; the two comparisons below
    // then each see the result of a single tap.
    musicOps();
    tap(h, only(h, "volume.png"));
    EXPECT_FALSE(h.director().store().getBool("sound"));
    EXPECT_EQ(h.findTexture("mute.png").size(), 1u);
    EXPECT_EQ(musicOps(), std::vector<std::string>{"pause"});
    tap(h, only(h, "mute.png"));
    EXPECT_TRUE(h.director().store().getBool("sound"));
    EXPECT_EQ(musicOps(), std::vector<std::string>{"resume"});
    EXPECT_EQ(h.findTexture("volume.png").size(), 1u);
}

TEST_P(SettingsOverlay, MutedGameStaysMutedOnTheNextScreen) {
    h.director().store().setBool("sound", false);
    // The new scene must read the switch from the store and pause the music by itself, as nobody
    // taps the sound button here.
    h.director().replaceScene(GetParam().make());
    h.step(0.1);
    EXPECT_EQ(musicOps(), std::vector<std::string>{"pause"});
    openOverlay();
    EXPECT_EQ(h.findTexture("mute.png").size(), 1u);
}

TEST_P(SettingsOverlay, HomeReportsEveryScreenHidesBannersAndFadesToTheTitle) {
    openOverlay();
    tap(h, only(h, "home.png"));
    // All host messages are kept in order and compared as one list, so an extra, missing or
    // swapped message fails the test: eight screen reports, three banner calls and the title's own
    // report, twelve in all.
    std::vector<std::string> sent;
    for (const TimedEvent& e : h.takeEvents()) {
        if (e.event.type == "host") {
            sent.push_back(*e.event.field("json"));
        }
    }
    // The same eight names are expected whichever of the three screens the overlay was opened on.
    const char* screens[] = {"Orvanta Main Screen",      "Orvanta Selection Screen",
                             "Orvanta Diagnosis Screen", "Orvanta Bleech Screen",
                             "Orvanta Drill Screen",     "Orvanta Wire Screen",
                             "Orvanta Final Screen",     "Orvanta Clean Screen"};
    std::vector<std::string> expected;
    for (const char* name : screens) {
        expected.push_back(
            std::string(
                R"({"calling_method_name":"finishFlurry","calling_method_params":{"screenName":")") +
            name + "\"}}");
    }
    for (const char* hide : {"hideAdmob", "hideInMobi", "hideIAd"}) {
        expected.push_back(std::string(R"({"calling_method_name":")") + hide + "\"}");
    }
    // The title screen is built as the fade starts, and reports itself.
    expected.push_back(
        R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - Splash"}})");
    EXPECT_EQ(sent, expected);
    for (const char* key : {"FirstTimeAnim", "playedMore", "directMake"}) {
        // Tells a stored false from a key that was never written, which the value alone might not
        // show.
        EXPECT_TRUE(h.director().store().contains(key));
        EXPECT_FALSE(h.director().store().getBool(key));
    }
    // The fade ends between the two checks: at 0.45 s the old scene is still the latest, at 0.55 s
    // it is the title.
    h.step(0.45);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), std::string(GetParam().name));
    h.step(0.1);
    EXPECT_EQ(*eventsOfType(h, "scene").back().event.field("name"), "HelloWorld");
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsOverlay, ::testing::ValuesIn(kOverlayScreens),
                         [](const ::testing::TestParamInfo<OverlayScreen>& info) {
                             // Ends the test names in the screen's name, such as "CleanBrace",
                             // instead of a row number.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace molarix::testing
