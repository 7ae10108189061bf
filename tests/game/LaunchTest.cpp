// The application's launch, lifecycle and stored state, through the host's calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Director.h"
#include "tests/game/GameTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVfs.h"

namespace molarix::testing {
namespace {

// A key with the type and the text the store should hold for it; numbers and booleans are compared
// in their text form too.
struct Default {
    const char* key;
    mx::StoreType type;
    const char* value;
};

// Compared with the store right after launch. Further keys in the store go unnoticed, since the
// test walks this table and not the store.
const Default kFirstRunDefaults[] = {
    {"characerSelect", mx::StoreType::Int, "1"},
    {"mouthNumber", mx::StoreType::Int, "1"},
    {"mouthNumber2", mx::StoreType::Int, "1"},
    {"mouthNumber3", mx::StoreType::Int, "1"},
    {"mouthNumber4", mx::StoreType::Int, "1"},
    {"rand", mx::StoreType::Int, "1"},
    {"showedOnce", mx::StoreType::Bool, "false"},
    {"char1Diag", mx::StoreType::Bool, "true"},
    {"char2Diag", mx::StoreType::Bool, "true"},
    {"char3Diag", mx::StoreType::Bool, "true"},
    {"char4Diag", mx::StoreType::Bool, "true"},
    {"playingFirst", mx::StoreType::Bool, "true"},
    {"playingFirst2", mx::StoreType::Bool, "true"},
    {"playingFirst3", mx::StoreType::Bool, "true"},
    {"playingFirst4", mx::StoreType::Bool, "true"},
    {"sound", mx::StoreType::Bool, "true"},
    {"isFirst", mx::StoreType::Bool, "true"},
    // Written true at launch; the title screen's feed client takes it at once.
    {"shouldDownloadXML", mx::StoreType::Bool, "false"},
    {"cp_app_name", mx::StoreType::String, ""},
    {"cp_app_url", mx::StoreType::String, ""},
    {"cp_app_promo", mx::StoreType::String, ""},
    {"cp_app_image_url", mx::StoreType::String, ""},
    {"APPP_TO_SHOW_NAME", mx::StoreType::String, ""},
    {"APPP_TO_SHOW_URL", mx::StoreType::String, ""},
    {"APPP_TO_SHOW_PROMO", mx::StoreType::String, ""},
    {"APPP_TO_SHOW_IMAGE_URL", mx::StoreType::String, ""},
    {"APPP_TO_SHOW_IMAGE_BUFFER", mx::StoreType::String, ""},
};

// The music operations since launch in order, so the launch's own "play" comes first when the
// sound was on.
std::vector<std::string> musicOps(const Harness& h) {
    std::vector<std::string> ops;
    for (const TimedEvent& e : eventsOfType(h, "music")) {
        ops.push_back(*e.event.field("op"));
    }
    return ops;
}

// Follows a first run from its stored defaults to the title's timed advertising call, which must
// come once at about 2 s.
TEST(Launch, FirstRunWritesEveryDefaultStartsMusicAndShowsTheTitle) {
    Harness h;
    h.launch();
    const auto& stored = h.director().store().all();
    for (const Default& d : kFirstRunDefaults) {
        auto it = stored.find(d.key);
        ASSERT_NE(it, stored.end()) << d.key;
        EXPECT_EQ(it->second.type, d.type) << d.key;
        // The title screen stores "sound" again; it stays true.
        EXPECT_EQ(it->second.text, d.value) << d.key;
    }
    auto music = eventsOfType(h, "music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(*music[0].event.field("op"), "play");
    EXPECT_EQ(*music[0].event.field("file"), "gameplay_music.mp3");
    EXPECT_EQ(*music[0].event.field("loop"), "true");
    EXPECT_FALSE(eventsOfType(h, "store_flush").empty());

    auto scenes = eventsOfType(h, "scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(*scenes[0].event.field("name"), "HelloWorld");

    ASSERT_EQ(countHost(h, "startFlurry"), 1);
    EXPECT_EQ(
        h.hostMessages("startFlurry")[0],
        R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - Splash"}})");
    // Sent during launch itself, before the clock has moved; a missing message would give -1.
    EXPECT_DOUBLE_EQ(firstHostTime(h, "startFlurry"), 0.0);

    // Brackets the two-second delay: nothing at 1.9 s, one call by 2.1 s.
    h.step(1.9);
    EXPECT_EQ(countHost(h, "callChartBoast"), 0);
    h.step(0.2);
    ASSERT_EQ(countHost(h, "callChartBoast"), 1);
    // The call can only come on a frame, so it may be up to one sixtieth of a second off; the tiny
    // extra absorbs rounding.
    EXPECT_NEAR(firstHostTime(h, "callChartBoast"), 2.0, 1.0 / 60 + 1e-9);
    EXPECT_EQ(h.hostMessages("callChartBoast")[0], R"({"calling_method_name":"callChartBoast"})");
    // At about 7.1 s the count is still one, so the timer does not repeat.
    h.step(5);
    EXPECT_EQ(countHost(h, "callChartBoast"), 1);
}

TEST(Launch, LaterLaunchKeepsStoredValuesAndHonoursTheSoundSwitch) {
    mx::testing::TempDir data;
    {
        // The inner block ends the first game, and with it its hold on the store, before the
        // second opens the same folder.
        Harness first(onData(data.path()));
        first.launch();
        first.director().store().setBool("sound", false);
        // Stored as false so that the feed request in the second run can only follow from the
        // launch setting it again.
        first.director().store().setBool("shouldDownloadXML", false);
        first.director().store().setInt("mouthNumber", 5);
    }
    Harness second(onData(data.path()));
    second.launch();
    // The launch goes by the stored false, although the title turns the setting to true soon
    // after.
    EXPECT_TRUE(musicOps(second).empty());
    // "shouldDownloadXML" is true again at launch: the feed is asked for in this run too.
    EXPECT_EQ(countHost(second, "getInformationOfDevice"), 1);
    // A default is written only where no value is stored: 5 survives and is not put back to 1.
    EXPECT_EQ(second.director().store().getInt("mouthNumber"), 5);
    // The title screen switches the setting back on without starting the music.
    EXPECT_TRUE(second.director().store().getBool("sound"));
}

// The second call asks for another size, yet the window stays 768 x 1024 and neither a new scene
// nor a second start message appears.
TEST(Launch, ASecondNativeInitialisationChangesNothing) {
    Harness h;
    h.launch(768, 1024);
    h.step(0.5);
    h.launch(1080, 1920);
    h.step(0.5);
    EXPECT_EQ(h.director().getWinSize(), mx::Size(768, 1024));
    EXPECT_EQ(eventsOfType(h, "scene").size(), 1u);
    EXPECT_EQ(countHost(h, "startFlurry"), 1);
}

// The stored sound setting and the music operations a trip to the background and back should cause
// with it.
struct LifecycleCase {
    bool sound;
    std::vector<std::string> expectedMusic;  // after the launch's own "play"
};

std::string lifecycleName(const ::testing::TestParamInfo<LifecycleCase>& info) {
    return info.param.sound ? "SoundOn" : "SoundOff";
}

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

// Music and effects are both paused whatever the setting, but both resume only when the sound is
// on.
TEST_P(Lifecycle, BackgroundPausesAndForegroundResumesOnlyWithSound) {
    Harness h;
    h.launch();
    h.step(0.5);
    // Set after the launch, because the title stores "sound" as true while it opens and would
    // overwrite an earlier value.
    h.director().store().setBool("sound", GetParam().sound);
    h.takeEvents();
    h.background();
    auto events = h.takeEvents();
    const double before = h.time();
    h.step(10);  // the frame loop is stopped: no time passes
    EXPECT_DOUBLE_EQ(h.time(), before);
    h.foreground();

    EXPECT_EQ(
        h.hostMessages("stopSessionIfapplicationInBackGround").back(),
        R"({"calling_method_name":"stopSessionIfapplicationInBackGround","calling_method_params":{}})");
    // Looks at the whole run: taking events out of the harness does not shorten this list.
    std::vector<std::string> ops = musicOps(h);
    ops.erase(ops.begin());  // the launch's play
    EXPECT_EQ(ops, GetParam().expectedMusic);
    // Each comparison adds 1 when it matches and 0 otherwise.
    int pausedEffects = 0, resumedEffects = 0;
    for (const TimedEvent& e : eventsOfType(h, "effects")) {
        pausedEffects += *e.event.field("op") == "pause_all";
        resumedEffects += *e.event.field("op") == "resume_all";
    }
    EXPECT_EQ(pausedEffects, 1);
    EXPECT_EQ(resumedEffects, GetParam().sound ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sound, Lifecycle,
                         ::testing::Values(LifecycleCase{true, {"pause", "resume"}},
                                           LifecycleCase{false, {"pause"}}),
                         lifecycleName);

// The popup is absent 5.9 s after the return and present at 6.1 s, once only despite two calls to
// go to the background.
TEST(Launch, PromotionPopupComesSixSecondsAfterTheReturnOnlyOnTheSameScreen) {
    Harness h;
    h.launch();
    h.step(0.5);
    h.background();
    h.background();  // twice before the popup: still one timer
    h.foreground();
    h.step(5.9);
    mx::Scene* scene = h.director().getRunningScene();
    // Counts the popups among the direct children of the scene that was running on the return.
    auto popups = [&] {
        int n = 0;
        for (const auto& child : scene->getChildren()) {
            n += child->className() == "ShowCrossPromo";
        }
        return n;
    };
    EXPECT_EQ(popups(), 0);
    h.step(0.2);
    EXPECT_EQ(popups(), 1);
    // The largest 32-bit integer, so no other child of the scene can have a higher order and cover
    // the popup.
    EXPECT_EQ(scene->getChildren().back()->getLocalZOrder(), 2147483647);
}

// Plays two separate games: one leaves the title before its popup is due, the other stays there
// through two trips.
TEST(Launch, PopupTimerDiesWithItsScreenAndASecondTripAddsASecondPopup) {
    auto popupsOn = [](mx::Scene* scene) {
        int n = 0;
        for (const auto& child : scene->getChildren()) {
            n += child->className() == "ShowCrossPromo";
        }
        return n;
    };
    Harness left;
    left.launch();
    left.step(1.5);
    left.background();
    left.foreground();
    tap(left, only(left, "play.png"));  // the title is left within the 6 s
    // Well past the 6 s, so a timer that outlived the title would have fired by now.
    left.step(8);
    EXPECT_EQ(left.sceneName(), "BraceSelection");
    EXPECT_EQ(popupsOn(left.director().getRunningScene()), 0);

    Harness stayed;
    stayed.launch();
    // The first popup is still open during the second trip, so the count goes from 1 to 2.
    for (int trip = 1; trip <= 2; ++trip) {
        stayed.background();
        stayed.foreground();
        stayed.step(6.1);
        EXPECT_EQ(popupsOn(stayed.director().getRunningScene()), trip);
    }
}

// Nothing may reach the host after the finish message, and leaving must not announce another
// screen.
TEST(Launch, BackKeyOnTheTitleReportsTheScreenThenEnds) {
    Harness h;
    h.launch();
    h.step(0.5);
    h.back();
    EXPECT_TRUE(h.ended());
    auto names = hostNames(h);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "finishFlurry");
    EXPECT_EQ(
        h.hostMessages("finishFlurry")[0],
        R"({"calling_method_name":"finishFlurry","calling_method_params":{"screenName":"Molarix - Splash"}})");
    EXPECT_EQ(countHost(h, "startFlurry"), 1);
    EXPECT_EQ(eventsOfType(h, "end").size(), 1u);
}

// The system may end a game in the background and the power may go after: the trip to
// the background returns only once the flushes asked for before it are on the disk.
TEST(Launch, GoingToTheBackgroundWaitsForTheFlushAskedFor) {
    // Installed before the game is made, because SQLite finds a file system by name when it opens
    // the database.
    mx::testing::PowerCutDisk& disk = mx::testing::PowerCutDisk::install();
    mx::testing::TempDir data;
    HarnessOptions options = onData(data.path());
    options.storeVfs = mx::testing::PowerCutDisk::kName;
    options.quiet = true;
    {
        Harness h(options);
        // The worker's sync of the launch's flush is held until the host hears that
        // the game goes to the background, the last step before the game may wait.
        disk.holdOtherThreadsSyncs();
        // The release comes from inside the call to background(), when the stop message is sent.
        // That message therefore has to go out before the game waits for its flush; the other way
        // round the sync would stay held and the wait could not end.
        h.director().bridge().setSender([&disk](const std::string& json) {
            if (json.find("stopSessionIfapplicationInBackGround") != std::string::npos) {
                disk.releaseSyncs();
            }
        });
        h.launch();  // the first-run defaults, then a flush
        // Makes sure the worker has reached its sync, so the flush is truly unfinished when the
        // game goes to the background.
        disk.awaitHeldSync();
        h.background();
        // Cut while the game object still exists, so that a flush during its shutdown cannot stand
        // in for the one the trip should have waited for.
        disk.powerCut();
    }
    disk.restart();
    mx::EventSink sink;
    mx::Log log(sink);
    log.setQuiet(true);
    // A separate store on the same disk reads back what survived the cut, without a new launch
    // that would write the defaults again.
    mx::Store store(log, sink);
    ASSERT_TRUE(store.open(data.file("settings.sqlite"), mx::testing::PowerCutDisk::kName));
    EXPECT_TRUE(store.getBool("isFirst"));
    EXPECT_EQ(store.getInt("mouthNumber2"), 1);
    EXPECT_TRUE(store.getBool("playingFirst"));
}

// Expects a normal first run on top of the junk file, with the old bytes kept under another name.
TEST(Launch, CorruptStoreIsMovedAsideAndTheGameStartsFresh) {
    mx::testing::TempDir data;
    {
        // The stream closes at the end of the block, so the bytes are in the file before the game
        // opens it.
        std::ofstream junk(data.file("settings.sqlite"), std::ios::binary);
        junk << "this is not a database, just some bytes that a crash left behind";
    }
    Harness h(onData(data.path()));
    h.launch();
    EXPECT_TRUE(h.director().store().getBool("isFirst"));
    EXPECT_EQ(h.director().store().getInt("mouthNumber"), 1);
    EXPECT_EQ(h.sceneName(), "HelloWorld");
    int asides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        // Adds 1 for each file name containing "corrupt"; the total must be exactly one.
        asides += entry.path().filename().string().find("corrupt") != std::string::npos;
    }
    EXPECT_EQ(asides, 1);
}

// Tries malformed text and an empty reply, then runs a second of frames to see that the title is
// still up.
TEST(Launch, UnparsableHostReplyIsDroppedAndTheGameGoesOn) {
    Harness h;
    h.launch();
    h.hostReply("{not json");
    h.hostReply("");
    h.step(1);
    EXPECT_EQ(h.sceneName(), "HelloWorld");
    EXPECT_FALSE(h.ended());
}

}  // namespace
}  // namespace molarix::testing
