// The promotion popup on a real round trip: the feed and picture from a loopback
// server, the popup after a trip to the background, its slides, and the OK and not
// now buttons with the host message and the click report.
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Label.h"
#include "game/promo/ShowCrossPromo.h"
#include "harness/Playthrough.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"
#include "tests/game/WindowSizes.h"

namespace molarix::testing {
namespace {

// Looks only at direct children of the running scene, where the popup is added. The pointers are
// borrowed: the scene owns the popups, and a pointer is dead once its popup has been removed.
std::vector<ShowCrossPromo*> popupsOn(Harness& h) {
    std::vector<ShowCrossPromo*> out;
    for (const auto& child : h.director().getRunningScene()->getChildren()) {
        if (auto* popup = dynamic_cast<ShowCrossPromo*>(child.get())) {
            out.push_back(popup);
        }
    }
    return out;
}

// The server is declared before the harness because the harness's options are built from it, and
// so that it is destroyed last. The feed holds one app, which makes every pick known in advance.
class PromoPopup : public ::testing::Test {
  protected:
    PromoPopup() {
        server.setPicture("one.png", realPng());
        server.setFeed(
            feedXml({{"Tooth Fairy Tales", "https://apps.example/fairy",
                      "Bedtime stories about brave little teeth", server.pictureUrl("one.png")}}));
        launchAndFetch(h);
    }
    // Background and back, then the popup's 6 s.
    ShowCrossPromo* tripAndWait() {
        h.background();
        h.foreground();
        // The extra 0.05 s is three frames past the timer: the popup exists but is still sliding
        // in, which is why callers step on before they tap a button.
        h.step(6.05);
        auto popups = popupsOn(h);
        // With several popups open the last child is the newest; null tells the caller that none
        // came.
        return popups.empty() ? nullptr : popups.back();
    }
    PromoServer server;
    Harness h{promoOptions(server)};
    float H() { return h.director().getWinSize().height; }
};

TEST_F(PromoPopup, SlidesInAboutSixSecondsAfterTheReturnWithThePickedApp) {
    h.step(0.5);
    h.background();
    h.foreground();
    const double back = h.time();
    // Stops a tenth of a second short of the six seconds to show that the popup does not come
    // early.
    h.step(5.9);
    EXPECT_TRUE(popupsOn(h).empty());
    // Counted before the popup exists, because building it already sends a picture request.
    const size_t picturesBefore = server.http.targets("/pics/").size();
    // Single frames find the moment of arrival to within one frame, about 0.017 s, which fits the
    // tolerance of 0.02. Twelve frames reach 6.1 s, so a popup that never comes ends the loop too.
    for (int frame = 0; frame < 12 && popupsOn(h).empty(); ++frame) {
        h.stepFrames(1);
    }
    EXPECT_NEAR(h.time() - back, 6.0, 0.02);
    auto popups = popupsOn(h);
    ASSERT_EQ(popups.size(), 1u);
    ShowCrossPromo* popup = popups[0];
    // The largest 32-bit int, so no other child can be given a higher order.
    EXPECT_EQ(popup->getLocalZOrder(), 2147483647);
    ASSERT_NE(popup->frame(), nullptr);
    // The y axis points up, so a top edge below zero means the whole panel is still out of sight.
    EXPECT_LT(popup->frame()->getBoundingBox().maxY(), 0.f) << "starts below the screen";

    h.step(0.7);
    EXPECT_FLOAT_EQ(popup->frame()->getPositionY(), 0.5f * H());
    std::vector<std::string> texts;
    for (const auto& child : popup->frame()->getChildren()) {
        if (auto* label = dynamic_cast<mx::Label*>(child.get())) {
            texts.push_back(label->getString());
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Tooth Fairy Tales",
                                               "Bedtime stories about brave little teeth"}));
    EXPECT_EQ(h.findTexture("cp_ok_button.png").size(), 1u);
    EXPECT_EQ(h.findTexture("cp_notnow_button.png").size(), 1u);
    // While it built itself the popup picked the next app and fetched its picture.
    ASSERT_TRUE(settle(h));
    EXPECT_EQ(server.http.targets("/pics/").size(), picturesBefore + 1);

    // A second trip adds a second popup above the first.
    ASSERT_NE(tripAndWait(), nullptr);
    EXPECT_EQ(popupsOn(h).size(), 2u);
}

TEST_F(PromoPopup, OkOpensTheAppReportsTheClickAndGoesAtOnce) {
    // Device keys the game never writes itself, as a host might have stored them.
    mx::Store& store = h.director().store();
    // The values carry characters with a meaning in a query: an ampersand sent as it is would cut
    // the device name short, so "&" must arrive as %26, "/" as %2F and ":" as %3A.
    store.setString("UUID", "0A1B-2C3D");
    store.setString("DEVICE_NAME", "Ana's tablet & pen");
    store.setString("VERSION_NAME", "14/beta");
    store.setString("CURRENT_DATE", "2026-12-24 10:00");
    store.setString("PACKAGE_NAME", "com.example.host");
    ShowCrossPromo* popup = tripAndWait();
    ASSERT_NE(popup, nullptr);
    h.step(0.7);
    // Lets the popup's own picture request end first, so that the next wait is for the click
    // report.
    ASSERT_TRUE(settle(h));
    tap(h, only(h, "cp_ok_button.png"));
    EXPECT_TRUE(popupsOn(h).empty()) << "removed at once, no slide";
    ASSERT_EQ(countHost(h, "openCrossPromoteApp"), 1);
    EXPECT_EQ(h.hostMessages("openCrossPromoteApp")[0],
              R"({"calling_method_name":"openCrossPromoteApp",)"
              R"("calling_method_params":{"appURL":"https://apps.example/fairy"}})");
    ASSERT_TRUE(settle(h));
    EXPECT_EQ(server.http.targets("/download.php"),
              std::vector<std::string>{
                  "/download.php?user_id=0A1B-2C3D&device_name=Ana%27s%20tablet%20%26%20pen"
                  "&os_version=14%2Fbeta&downloaded=Tooth%20Fairy%20Tales"
                  "&current_date=2026-12-24%2010%3A00&bundle_id=com.example.host"
                  "&platform=IOS&brand_id=ZV"});
}

// The first trip closes the popup by the slide alone; the second taps OK while the slide is under
// way, which must act like any other OK.
TEST_F(PromoPopup, NotNowSlidesOutThroughTheTopAndOkDuringTheSlideStillCounts) {
    ShowCrossPromo* popup = tripAndWait();
    ASSERT_NE(popup, nullptr);
    h.step(0.7);
    tap(h, only(h, "cp_notnow_button.png"));
    h.step(0.3);
    ASSERT_EQ(popupsOn(h).size(), 1u);
    EXPECT_GT(popup->frame()->getPositionY(), 0.5f * H()) << "on its way up";
    // Together with the 0.3 s before, 0.75 s have passed since the tap: the slide is over and the
    // popup has removed itself.
    h.step(0.45);
    EXPECT_TRUE(popupsOn(h).empty());
    EXPECT_EQ(countHost(h, "openCrossPromoteApp"), 0);

    popup = tripAndWait();
    ASSERT_NE(popup, nullptr);
    h.step(0.7);
    tap(h, only(h, "cp_notnow_button.png"));
    // Two frames are enough to start the slide but leave the OK button where it can still be hit.
    h.stepFrames(2);
    tap(h, only(h, "cp_ok_button.png"));
    EXPECT_TRUE(popupsOn(h).empty());
    // The count covers both trips, so one message means that the first not now sent none.
    EXPECT_EQ(countHost(h, "openCrossPromoteApp"), 1);
    ASSERT_TRUE(settle(h));
    EXPECT_EQ(server.http.targets("/download.php").size(), 1u);
}

TEST_F(PromoPopup, ShowsNothingWithoutANameOfFourOrAPicture) {
    mx::Store& store = h.director().store();
    const std::string picture = store.getString("APPP_TO_SHOW_IMAGE_BUFFER");
    struct Case {
        const char* name;
        std::string path;
        bool shown;
    };
    // Here a name of four characters is enough, while the pick needs a name list of more than
    // four. The last two rows have a good name but a path that gives no picture.
    const Case cases[] = {
        {"Abc", picture, false},
        {"Abcd", picture, true},
        {"Abcd", h.dataDir() + "/img-gone.png", false},
        {"Abcd", h.dataDir(), false},  // a folder, not a picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.path);
        // Both keys are set anew for each row, because the popup that is shown makes a pick and
        // overwrites them.
        store.setString("APPP_TO_SHOW_NAME", c.name);
        store.setString("APPP_TO_SHOW_IMAGE_BUFFER", c.path);
        const size_t requests = server.http.targets().size();
        // Made directly, without a trip or the six seconds. With nothing to show it still returns
        // an object, but one that is hidden and has no children.
        auto popup = ShowCrossPromo::create();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->isVisible(), c.shown);
        EXPECT_EQ(popup->getChildren().empty(), !c.shown) << "not even the dim sprite";
        ASSERT_TRUE(settle(h));
        EXPECT_EQ(server.http.targets().size(), requests + (c.shown ? 1 : 0))
            << "a pick only when shown";
    }
}

TEST_F(PromoPopup, LeavingTheScreenBeforeTheTimeShowsNone) {
    h.step(1.5);
    h.background();
    h.foreground();
    // The tap comes right after the return, while the six seconds still run; the 8 s that follow
    // take in the moment the popup would have come.
    tap(h, only(h, "play.png"));
    h.step(8);
    EXPECT_EQ(h.sceneName(), "BraceSelection");
    EXPECT_TRUE(popupsOn(h).empty());
}

// On every phone and tablet shape the panel, come to rest, lies inside the window: its
// frame, its buttons and its text are all seen.
class PromoPopupFit : public ::testing::TestWithParam<Window> {};

TEST_P(PromoPopupFit, ThePanelLiesInsideTheWindow) {
    const Window win = GetParam();
    PromoServer server;
    server.setPicture("one.png", realPng());
    server.setFeed(
        feedXml({{"Tooth Fairy Tales", "https://apps.example/fairy",
                  "Bedtime stories about brave little teeth", server.pictureUrl("one.png")}}));
    Harness h{promoOptions(server)};
    // The launch is written out here because it needs the window size of this case.
    h.launch(win.width, win.height);
    h.stepFrames(1);
    ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
    ASSERT_TRUE(settle(h));
    h.background();
    h.foreground();
    // Six seconds of waiting and one for the slide, so the panel is at rest when it is measured.
    h.step(7.0);
    auto popups = popupsOn(h);
    ASSERT_EQ(popups.size(), 1u);
    // The box is in window coordinates, so it can be held against the window's own width and
    // height whatever scale the design is drawn at.
    const mx::Rect panel = play::screenBox(popups[0]->frame());
    EXPECT_GE(panel.minX(), 0.0f) << str(panel);
    EXPECT_LE(panel.maxX(), float(win.width)) << str(panel);
    EXPECT_GE(panel.minY(), 0.0f) << str(panel);
    EXPECT_LE(panel.maxY(), float(win.height)) << str(panel);
}

INSTANTIATE_TEST_SUITE_P(Windows, PromoPopupFit, kWindowSizes, windowName);

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
