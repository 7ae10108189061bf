// The promotion feed client against a real server on the loopback address: the
// device request, the stored lists, the pick and the saved picture, and every way
// the server or its data can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/promo/DetailForCrossPromotion.h"
#include "game/promo/splitstring.h"
#include "game/shell/StoredKeys.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"

namespace molarix::testing {
namespace {

using Pieces = std::vector<std::string>;

// Each text goes through all three ways of splitting, so a row shows where they differ: "a,,b" is
// one piece at dollars, two when empty pieces are dropped and three when they are kept.
TEST(Splitstring, SplitsAsTheFeedNeeds) {
    struct Case {
        std::string text;
        // Every dollar parts two pieces and empty ones stay, so "a$" gives "a" and "", and the
        // empty text gives one empty piece. The stored lists need this: a dropped empty piece
        // would move all later ones to a wrong index.
        Pieces dollar;  // androidSpliteString
        Pieces skip;    // split at ',' without empty pieces
        // An empty piece before a comma is kept, but nothing is added after the last one: ",a,"
        // gives "" and "a", and the empty text gives no piece at all.
        Pieces keep;    // split at ',' keeping them
    };
    const Case cases[] = {
        {"a$$b", {"a", "", "b"}, {"a$$b"}, {"a$$b"}},
        {"a$", {"a", ""}, {"a$"}, {"a$"}},
        {"", {""}, {}, {}},
        {"a,,b", {"a,,b"}, {"a", "b"}, {"a", "", "b"}},
        {",a,", {",a,"}, {"a"}, {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitstring::androidSpliteString(c.text), c.dollar);
        splitstring s(c.text);
        // Both member splits run on the same object. Were the pieces of the first left in place,
        // "a,,b" would return five from the second call instead of three.
        EXPECT_EQ(s.split(',', 0), c.skip);
        EXPECT_EQ(s.split(',', 1), c.keep) << "the pieces start afresh";
        EXPECT_EQ(splitstring::SpliteString(c.text), c.skip);
    }
}

#if MX_HAVE_HTTPLIB

// Compared as a whole string, so the order of the parameters and their escaping count too: the
// brackets of "(null)" are escaped while the slashes of the date stay bare.
const char* kFeedQuery =
    "/cpp.php?user_id=6F1C2B9E-4D37-4A85-B0E2-93C7D1A45F08&device_name=iPad&os_version=6.0"
    "&ratina=YES&current_date=2014/09/26&session_length=%28null%29"
    "&bundle_id=com.yourcompany.Tuskwell&platform=Android&brand_id=ZVV";

// The pictures are in place before a test sets its feed. The server belongs to the fixture and
// each harness is local to a test, so the harness goes first and its client never outlives the
// server it talks to.
class PromoFeed : public ::testing::Test {
  protected:
    PromoFeed() {
        server.setPicture("alpha.png", realPng());
        server.setPicture("bravo.png", realPng());
        server.setPicture("charlie.png", realPng());
    }
    // Bravo has no promotion text on purpose: it must still take its place in the stored list, as
    // the empty middle piece of "Fun$$Play", or "Play" would land at Bravo's index.
    std::vector<FeedItem> threeApps() const {
        return {
            {"Alpha", "https://apps.example/alpha", "Fun", server.pictureUrl("alpha.png")},
            {"Bravo", "https://apps.example/bravo", std::nullopt, server.pictureUrl("bravo.png")},
            {"Charlie", "https://apps.example/charlie", "Play", server.pictureUrl("charlie.png")}};
    }
    PromoServer server;
};

TEST_F(PromoFeed, StoresEveryAppPicksOneAndSavesItsPictureAsColourOnlyPng) {
    server.setFeed(feedXml(threeApps()));
    Harness h(promoOptions(server));
    launchAndFetch(h);

    EXPECT_EQ(countHost(h, "getInformationOfDevice"), 1);
    // Stops here if the feed or the picture was not asked for, because the next check reads the
    // first target by index.
    ASSERT_GE(server.http.targets().size(), 2u);
    EXPECT_EQ(server.http.targets()[0], kFeedQuery);
    auto stored = promoKeys(h);
    EXPECT_EQ(stored["cp_app_name"], "Alpha$Bravo$Charlie");
    EXPECT_EQ(stored["cp_app_url"],
              "https://apps.example/alpha$https://apps.example/bravo$https://apps.example/charlie");
    EXPECT_EQ(stored["cp_app_promo"], "Fun$$Play");
    EXPECT_EQ(stored["cp_app_image_url"], server.pictureUrl("alpha.png") + "$" +
                                              server.pictureUrl("bravo.png") + "$" +
                                              server.pictureUrl("charlie.png"));

    // The picked app's four fields belong to one item.
    const std::vector<FeedItem> apps = threeApps();
    // The test does not know which app the pick will take, so it finds the winner by its stored
    // name and holds the other fields to that same item.
    auto picked = std::find_if(apps.begin(), apps.end(), [&](const FeedItem& item) {
        return item.name == stored["APPP_TO_SHOW_NAME"];
    });
    ASSERT_NE(picked, apps.end()) << stored["APPP_TO_SHOW_NAME"];
    EXPECT_EQ(stored["APPP_TO_SHOW_URL"], picked->url);
    EXPECT_EQ(stored["APPP_TO_SHOW_PROMO"], picked->promo.value_or(""));
    EXPECT_EQ(stored["APPP_TO_SHOW_IMAGE_URL"], picked->image);
    // Cutting the server's address off the picture's URL leaves the path the server logs.
    // Comparing with a list of one also proves that the pictures of the other two apps were not
    // fetched.
    EXPECT_EQ(server.http.targets("/pics/"),
              Pieces{picked->image.substr(server.http.url().size())});

    // Saved in the data folder under "imgN.png" and recorded with its full path.
    auto pictures = savedPictures(h);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(stored["APPP_TO_SHOW_IMAGE_BUFFER"], h.dataDir() + "/" + pictures[0]);
    // Skips the three letters of "img"; the number ends at the dot, so "img42.png" gives 42.
    int n = std::stoi(pictures[0].substr(3));
    EXPECT_TRUE(n >= 1 && n <= 100) << pictures[0];
    EXPECT_EQ(pngColourType(stored["APPP_TO_SHOW_IMAGE_BUFFER"]), 2) << "RGB, no alpha";
    EXPECT_TRUE(logged(h, "Called from native environment"));
    EXPECT_TRUE(logged(h, "TotalApp    3"));
    EXPECT_TRUE(logged(h, "response code: 200"));
}

// The length that counts is that of the joined name list, not of one name: "Abcd" has four
// characters and is not picked, while two apps called "Twin" make "Twin$Twin", nine characters,
// and are.
TEST_F(PromoFeed, PicksOnlyWhenTheNamesAreLongerThanFourCharactersAndTheFirstOfEqualNames) {
    struct Case {
        std::vector<FeedItem> items;
        const char* pickedUrl;  // nullptr: nothing picked
    };
    const Case cases[] = {
        {{{"Abcd", "u4", "p", server.pictureUrl("alpha.png")}}, nullptr},
        {{{"Abcde", "u5", "p", server.pictureUrl("alpha.png")}}, "u5"},
        {{{"Twin", "first", "p1", server.pictureUrl("alpha.png")},
          {"Twin", "second", "p2", server.pictureUrl("bravo.png")}},
         "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items[0].name + " x" + std::to_string(c.items.size()));
        server.setFeed(feedXml(c.items));
        Harness h(promoOptions(server));
        launchAndFetch(h);
        auto stored = promoKeys(h);
        // The feed is stored even when it is too short for a pick. Only the start is compared,
        // because the twins' list reads "first$second".
        EXPECT_EQ(stored["cp_app_url"].substr(0, c.items[0].url.size()), c.items[0].url);
        if (!c.pickedUrl) {
            EXPECT_EQ(stored["APPP_TO_SHOW_NAME"], "");
            // Without a pick there is no picture to fetch either, so the data folder stays empty.
            EXPECT_TRUE(savedPictures(h).empty());
            continue;
        }
        // Every later pick (the popup makes one each time) keeps to the first twin.
        for (int pick = 0; pick < 8; ++pick) {
            // Each round checks the pick already stored and then makes the next one, so the first
            // round looks at the pick made by the launch.
            EXPECT_EQ(h.director().store().getString("APPP_TO_SHOW_URL"), c.pickedUrl);
            EXPECT_EQ(h.director().store().getString("APPP_TO_SHOW_PROMO"), c.items[0].promo);
            DetailForCrossPromotion::create()->setNextItemtoShow();
            // Waits for the new pick's picture request to end, so that it does not run into the
            // next round.
            ASSERT_TRUE(settle(h));
        }
    }
}

TEST_F(PromoFeed, ADollarInsideAValueNeverMakesThePickReadPastAList) {
    // "Al$pha" splits the names into three pieces; the other lists have two.
    server.setFeed(feedXml({{"Al$pha", "u1", "p1", server.pictureUrl("alpha.png")},
                            {"Bravo", "u2", "p2", server.pictureUrl("bravo.png")}}));
    Harness h(promoOptions(server));
    launchAndFetch(h);
    std::set<std::string> seen;
    // The draws stop once all three pieces have been seen. If each is equally likely, the chance
    // that one is still missing after 40 draws is about 3 * (2/3)^40, less than one in a million.
    for (int pick = 0; pick < 40 && seen.size() < 3; ++pick) {
        DetailForCrossPromotion::create()->setNextItemtoShow();
        ASSERT_TRUE(settle(h));
        auto stored = promoKeys(h);
        const std::string& name = stored["APPP_TO_SHOW_NAME"];
        seen.insert(name);
        // "Bravo" is at index 2 of the names, but "u1$u2" ends at index 1. The fields without a
        // piece must come out empty, not keep what the previous pick left there.
        if (name == "Bravo") {  // the third name piece: no url, text or picture piece
            EXPECT_EQ(stored["APPP_TO_SHOW_URL"], "");
            EXPECT_EQ(stored["APPP_TO_SHOW_PROMO"], "");
            EXPECT_EQ(stored["APPP_TO_SHOW_IMAGE_URL"], "");
        } else if (name == "pha") {
            // Lists are matched by index alone, so the second name piece gets the second link.
            EXPECT_EQ(stored["APPP_TO_SHOW_URL"], "u2");
        } else {
            EXPECT_EQ(name, "Al");
            EXPECT_EQ(stored["APPP_TO_SHOW_URL"], "u1");
        }
    }
    EXPECT_EQ(seen.size(), 3u) << "every piece was picked at least once";
}

TEST_F(PromoFeed, ASecondTitleScreenAsksNothingMore) {
    server.setFeed(feedXml(threeApps()));
    Harness h(promoOptions(server));
    launchAndFetch(h);
    // Taken once the first fetch has ended, so any request the second visit makes would show as a
    // difference.
    const size_t requests = server.http.targets().size();
    h.step(1.5);
    tap(h, only(h, "play.png"));
    h.step(2);
    ASSERT_EQ(h.sceneName(), "BraceSelection");
    h.back();
    h.step(2);
    ASSERT_EQ(h.sceneName(), "HelloWorld");
    // Gives a request from the new title screen time to reach the server before the counts are
    // compared.
    ASSERT_TRUE(settle(h));
    EXPECT_EQ(countHost(h, "getInformationOfDevice"), 1);
    EXPECT_EQ(server.http.targets().size(), requests);
}

// Two moments at which the player can leave: before the host has described the device, when the
// fetch must not start, and while the feed is under way, when it must still be stored.
TEST_F(PromoFeed, RepliesAfterTheTitleScreenIsGone) {
    server.setFeed(feedXml(threeApps()));
    {
        // The host answers late: its reply goes with the screen, nothing is fetched.
        Harness h(promoOptions(server));
        h.launch(768, 1024);
        h.step(1.5);
        tap(h, only(h, "play.png"));
        h.step(2);
        ASSERT_EQ(h.sceneName(), "BraceSelection");
        // The reply is sent only after the scene has changed, so the title screen that asked is no
        // longer there to start the fetch.
        h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})");
        ASSERT_TRUE(settle(h));
        EXPECT_TRUE(server.http.targets().empty());
        EXPECT_EQ(h.director().store().getString("cp_app_name"), "");
    }
    {
        // The feed arrives late: it still lands, with its pick and picture.
        PromoServer slow([&](httplib::Server& s, mx::testing::LoopbackHttp& self) {
            s.Get("/late/cpp.php", [&](const httplib::Request&, httplib::Response& res) {
                // Keeps the request open until release() below. The feed names pictures on the
                // fixture's own server, so only the feed is delayed.
                self.hold();
                res.set_content(feedXml(threeApps()), "text/xml");
            });
        });
        slow.setPicture("alpha.png", realPng());
        HarnessOptions o = promoOptions(slow);
        o.promoServer += "/late";
        Harness h(o);
        h.launch(768, 1024);
        h.stepFrames(1);
        h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})");
        h.stepFrames(1);
        // The request must have reached the server before the screen is left; otherwise this would
        // only repeat the first case.
        ASSERT_TRUE(slow.http.waitForHeld(1));
        h.step(1.5);
        tap(h, only(h, "play.png"));
        h.step(2);
        ASSERT_EQ(h.sceneName(), "BraceSelection");
        slow.http.release();
        ASSERT_TRUE(settle(h));
        EXPECT_EQ(h.director().store().getString("cp_app_name"), "Alpha$Bravo$Charlie");
        EXPECT_NE(h.director().store().getString("APPP_TO_SHOW_NAME"), "");
    }
}

// A server that answers the feed with a status and a body.
PromoServer brokenFeedServer(int status, std::string body) {
    // The status and body are copied into both lambdas, because the route still answers after this
    // function has returned and its parameters are gone.
    return PromoServer([=](httplib::Server& s, mx::testing::LoopbackHttp&) {
        s.Get("/broken/cpp.php", [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/xml");
        });
    });
}

TEST_F(PromoFeed, ABrokenFeedChangesNothingStoredAndIsLogged) {
    const std::string feed = feedXml(threeApps());
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* line;  // a line the failure logs
    };
    // The rows fail at different stages: the HTTP status, the parser, and the search for games in
    // XML that is well formed. The last row cuts a good feed in half, as a broken transfer might.
    const Case cases[] = {
        {"status 500", 500, "oops", "error buffer: HTTP status 500"},
        {"garbage", 200, "<<<\x01 this is not a feed", "feed not used: not XML"},
        {"no game", 200, "<xml><games><other/></games></xml>", "lists no \"game\""},
        {"cut XML", 200, feed.substr(0, feed.size() / 2), "feed not used: not XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoServer broken = brokenFeedServer(c.status, c.body);
        HarnessOptions o = promoOptions(broken);
        o.promoServer += "/broken";
        Harness h(o);
        // With values from an earlier feed in the store, a failure that clears keys is noticed as
        // well as one that overwrites them.
        seedEarlierFeed(h);
        const auto before = promoKeys(h);
        launchAndFetch(h);
        EXPECT_EQ(promoKeys(h), before);
        // The log line shows that the feed was fetched and refused for the expected reason; an
        // unchanged store alone could also mean that nothing was asked.
        EXPECT_TRUE(loggedPart(h, c.line)) << c.line;
        EXPECT_EQ(broken.http.targets("/pics/").size(), 0u);
    }
}

TEST_F(PromoFeed, APictureThatCannotBeUsedStoresNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;  // part of the log line
    };
    const std::string text = "this is not a picture";
    // The claimed 60000 x 60000 pixels would need 14.4 GB at four bytes each, so the size has to
    // be refused before memory is taken for it. The 9 MiB body has to fail on its length, before
    // any decoding.
    const Case cases[] = {
        {"not a picture", {text.begin(), text.end()}, "not stored"},
        {"60000 x 60000 pixels claimed", pngClaiming(60000, 60000), "not stored"},
        {"4097 pixels wide", pngClaiming(4097, 16), "not stored"},
        {"more bytes than the client takes", std::vector<uint8_t>(9u << 20, 0x89),
         "error buffer: body larger than"},
        {"missing", {}, "error buffer: HTTP status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoServer pictures;
        // A row without bytes registers no picture, and the server's 404 is then the failure under
        // test.
        if (!c.bytes.empty()) {
            pictures.setPicture("app.png", c.bytes);
        }
        // A single app with a long enough name makes the pick certain, so only the picture can go
        // wrong.
        pictures.setFeed(feedXml({{"Picture test", "u", "p", pictures.pictureUrl("app.png")}}));
        Harness h(promoOptions(pictures));
        seedEarlierFeed(h);
        launchAndFetch(h);
        auto stored = promoKeys(h);
        EXPECT_EQ(stored["APPP_TO_SHOW_NAME"], "Picture test") << "the pick itself stands";
        // The picture's path is replaced only after a successful save, so the earlier path stays
        // even though the name beside it is already new.
        EXPECT_EQ(stored["APPP_TO_SHOW_IMAGE_BUFFER"], "earlier APPP_TO_SHOW_IMAGE_BUFFER");
        EXPECT_TRUE(savedPictures(h).empty()) << "nothing written, not even half a file";
        EXPECT_TRUE(loggedPart(h, c.reason)) << c.reason;
    }
}

#endif  // MX_HAVE_HTTPLIB

}  // namespace
}  // namespace molarix::testing
