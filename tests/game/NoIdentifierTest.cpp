// Nothing that identifies the player or the device leaves the game: every host
// message and every HTTP request of a whole autoplay and a promotion round trip
// carries only the fixed values the game defines (and what the feed itself listed).
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/Director.h"
#include "hosts/desktop/Autoplay.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"

namespace molarix::testing {
namespace {

// The analytics names of the screens, as the game defines them.
const std::set<std::string> kScreenNames = {
    "Molarix - Splash",      "Molarix - BraceSelection", "Molarix - DiagnosisBrace",
    "Molarix - CleanBrace",  "Molarix -CleanBrace ",     "Molarix - BrushBrace",
    "Molarix : DrillBrace",  "Molarix - WireBrace",      "Molarix - FinalBrace",
    "Orvanta Main Screen",   "Orvanta Selection Screen", "Orvanta Diagnosis Screen",
    "Orvanta Bleech Screen", "Orvanta Drill Screen",     "Orvanta Wire Screen",
    "Orvanta Final Screen",  "Orvanta Clean Screen",
};
// Messages without parameters, and the one with an empty dictionary.
const std::set<std::string> kBareMessages = {
    "callChartBoast",
    "callAdmobIntersitial",
    "callLeadBoltDirectDeal",
    "initializeLeadBoltWithDirectDeal",
    "calladmob",
    "hideAdmob",
    "hideInMobi",
    "hideIAd",
    "calMoreGame",
    "calPrivatePolicy",
    "getInformationOfDevice",
};

// Compared with a request as one whole string, so a reordered, added or differently escaped
// parameter fails the test. The %28null%29 is the escaped form of "(null)".
const char* kFeedRequest =
    "/cpp.php?user_id=6F1C2B9E-4D37-4A85-B0E2-93C7D1A45F08&device_name=iPad&os_version=6.0"
    "&ratina=YES&current_date=2014/09/26&session_length=%28null%29"
    "&bundle_id=com.yourcompany.Tuskwell&platform=Android&brand_id=ZVV";

// Texts about this machine and this player that must appear nowhere.
std::vector<std::string> localSecrets(const Harness& h) {
    std::vector<std::string> out = {h.dataDir()};
    for (const char* variable : {"USER", "LOGNAME", "HOME"}) {
        // Values of one or two characters are left out because they would match by chance. A HOME
        // of "/", for example, is part of every request target and would fail the test without any
        // leak.
        if (const char* value = std::getenv(variable); value && std::string(value).size() > 2) {
            out.push_back(value);
        }
    }
    // The buffer starts zeroed and its last byte is withheld from gethostname, so the name stays
    // terminated even when it is cut to fit.
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0 && std::string(host).size() > 2) {
        out.push_back(host);
    }
    std::ifstream machine("/etc/machine-id");
    std::string id;
    // Extraction stops at whitespace, so the id carries no line end that would keep it from
    // matching inside a message. Where the file does not exist the extraction fails and nothing is
    // added.
    if (machine >> id && id.size() > 8) {
        out.push_back(id);
    }
    return out;
}

// The host message's name and parameters; false when it is not an envelope.
bool decode(const std::string& json, std::string& name, std::map<std::string, std::string>& params,
            bool& hasParams) {
    json_error_t error;
    json_t* root = json_loadb(json.data(), json.size(), 0, &error);
    if (!root) {
        return false;
    }
    name = json_string_value(json_object_get(root, "calling_method_name"));
    json_t* dict = json_object_get(root, "calling_method_params");
    // An absent dictionary and an empty one both leave params empty; only this flag tells them
    // apart, and the test expects one or the other depending on the message.
    hasParams = dict != nullptr;
    const char* key;
    json_t* value;
    // Jansson runs this loop zero times for a null dict, so a message without parameters needs no
    // branch of its own.
    json_object_foreach(dict, key, value) {
        // A number or other non-string value becomes a marker that is in no list of allowed
        // values, so it fails the caller's check instead of passing as empty text.
        params[key] = json_string_value(value) ? json_string_value(value) : "<not a string>";
    }
    // The dict, keys and values are borrowed from root and die with it, which is why everything
    // returned has been copied into strings by now.
    json_decref(root);
    return true;
}

TEST(NoIdentifier, AWholeAutoplayAndAPromotionRoundTripSendOnlyFixedValues) {
    PromoServer server;
    const std::vector<FeedItem> apps = {
        {"Brushy Bear", "https://apps.example/brushy", "Brush!", server.pictureUrl("bear.png")},
        {"Puddle Jumpers", "https://apps.example/puddle", "Splash!", server.pictureUrl("frog.png")},
    };
    // The feed and its pictures are in place before the game launches and fetches them.
    server.setFeed(feedXml(apps));
    server.setPicture("bear.png", realPng());
    server.setPicture("frog.png", realPng());
    Harness h(promoOptions(server));
    launchAndFetch(h);

    AutoplayOptions quiet;
    quiet.out = nullptr;
    Autoplay bot(quiet);
    // The limit of 180,000 frames only keeps a stuck bot from hanging the test; the assertion on
    // done() after the loop then reports it.
    for (int frame = 0; frame < 3000 * 60 && !bot.done(); ++frame) {
        h.stepFrames(1);
        bot.update();
    }
    ASSERT_TRUE(bot.done());
    ASSERT_EQ(bot.exitStatus(), 0) << bot.failure();
    // The round trip: the popup after a trip to the background, its OK, the report.
    h.background();
    h.foreground();
    h.step(6.1);
    ASSERT_TRUE(settle(h));
    tap(h, only(h, "cp_ok_button.png"));
    ASSERT_TRUE(settle(h));
    ASSERT_EQ(countHost(h, "openCrossPromoteApp"), 1);

    // These are the only values allowed to vary between messages or requests, and they all come
    // from the feed built above: the address in the host message, the picture addresses and the
    // name in the click report.
    std::set<std::string> appUrls, pictureUrls, appNames;
    for (const FeedItem& app : apps) {
        appUrls.insert(app.url);
        pictureUrls.insert(app.image);
        appNames.insert(app.name);
    }
    const auto secrets = localSecrets(h);
    auto expectNoSecret = [&](const std::string& text) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
        }
    };

    int messages = 0;
    for (const TimedEvent& e : eventsOfType(h, "host")) {
        const std::string& json = *e.event.field("json");
        SCOPED_TRACE(json);
        expectNoSecret(json);
        std::string name;
        std::map<std::string, std::string> params;
        bool hasParams = false;
        ASSERT_TRUE(decode(json, name, params, hasParams));
        ++messages;
        // The size check rules out an extra parameter and the lookup checks the name of the one
        // that is left. If it had another name, params["screenName"] would insert an empty string,
        // which is not in the list.
        if (name == "startFlurry" || name == "finishFlurry") {
            ASSERT_EQ(params.size(), 1u);
            EXPECT_EQ(kScreenNames.count(params["screenName"]), 1u);
        } else if (name == "openCrossPromoteApp") {
            ASSERT_EQ(params.size(), 1u);
            EXPECT_EQ(appUrls.count(params["appURL"]), 1u);
        } else if (name == "stopSessionIfapplicationInBackGround") {
            EXPECT_TRUE(hasParams && params.empty());
        } else {
            // Any name not handled above must be in the bare list and carry no dictionary, so a
            // new host message fails here until it is added to one of the lists.
            EXPECT_EQ(kBareMessages.count(name), 1u);
            EXPECT_FALSE(hasParams);
        }
    }
    // Guards against a pass without evidence: with few or no messages recorded, the loop above
    // would have checked next to nothing.
    EXPECT_GT(messages, 50) << "a whole autoplay";

    // Every request the client sent, and every one the server saw.
    std::vector<std::string> targets;
    for (const TimedEvent& e : eventsOfType(h, "http")) {
        const std::string& url = *e.event.field("url");
        // rfind with position 0 tests for a prefix. Each request has to go to the test server, and
        // cutting that prefix off leaves the target, such as "/cpp.php?...", in the form the
        // server records.
        ASSERT_EQ(url.rfind(server.http.url(), 0), 0u) << url;
        targets.push_back(url.substr(server.http.url().size()));
    }
    // The game's own log and the server's must agree in content and order, so a request missing
    // from either one shows up.
    EXPECT_EQ(targets, server.http.targets());
    int feeds = 0, clicks = 0, pictures = 0;
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        expectNoSecret(target);
        if (target.rfind("/cpp.php", 0) == 0) {
            EXPECT_EQ(target, kFeedRequest);
            ++feeds;
        } else if (target.rfind("/download.php", 0) == 0) {
            bool known = false;
            for (const std::string& app : appNames) {
                std::string encoded = app;
                // Replaces the first space only, so each app name in the feed above needs exactly
                // one: "Brushy Bear" becomes "Brushy%20Bear". A name without a space would make
                // replace throw.
                encoded.replace(encoded.find(' '), 1, "%20");
                // The report must equal the whole text for one of the listed apps, with the user,
                // device, version and date fields present but empty.
                known |= target ==
                         "/download.php?user_id=&device_name=&os_version=&downloaded=" + encoded +
                             "&current_date=&bundle_id=&platform=IOS&brand_id=ZV";
            }
            EXPECT_TRUE(known);
            ++clicks;
        } else {
            // Whatever is neither the feed nor a click report has to be a picture the feed listed;
            // the target is turned back into a full address to look it up.
            EXPECT_EQ(pictureUrls.count(server.http.url(target)), 1u);
            ++pictures;
        }
    }
    EXPECT_EQ(feeds, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pictures, 2) << "the first pick and the popup's";
}

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
