// The promotion client against a network that misbehaves: a server that is down,
// never answers, trickles, drops the connection, sends a body without end or
// redirects for ever. Each request, feed or picture, ends within the client's bounds
// with a failure and nothing stored changes; and the game's frames run on while a
// request hangs.
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Director.h"
#include "game/promo/DetailForCrossPromotion.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"

namespace molarix::testing {
namespace {

using FaultHandler =
    std::function<void(const httplib::Request&, httplib::Response&, mx::testing::LoopbackHttp&)>;

// One way for a server to misbehave, with what the client must log about it. The feed test and the
// picture test both run through the same table.
struct Fault {
    const char* name;
    FaultHandler answer;
    const char* reason;  // part of the client's error text
    // In the rows with 5000 ms the fault has to end the request by itself: running into the bound
    // would log a timeout and not the expected reason.
    long timeoutMs;      // the client's bound: short where the bound itself ends the request
};

const Fault kFaults[] = {
    {"never answers",
     [](const httplib::Request&, httplib::Response&, mx::testing::LoopbackHttp& server) {
         // Blocks this handler until the test calls release(), so the client sees an open
         // connection and no answer.
         server.hold();
     },
     "timed out", 400},
    {"trickles 10 bytes a second",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp& server) {
         // One byte arrives every 100 ms, about four within the 400 ms bound. A limit on silence
         // between bytes would start again with each of them, so only a limit on the total time
         // ends this request.
         res.set_chunked_content_provider("text/xml", [&server](size_t, httplib::DataSink& sink) {
             // True once the test has released the server; returning false then ends the endless
             // body.
             if (server.waitReleased(std::chrono::milliseconds(100))) {
                 return false;
             }
             return sink.write("<", 1);
         });
     },
     "timed out", 400},
    {"drops the connection mid-body",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp&) {
         res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
             // The 28 bytes are the whole text. Returning false without done() leaves out the
             // closing chunk, so the client can tell a broken body from a complete one.
             sink.write("<xml><games><game><name>Half", 28);
             return false;
         });
     },
     "transfer closed", 5000},
    {"50 MB without a declared size",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp&) {
         // The provider is called again and again after the handler has returned, so the count
         // lives in shared memory that the lambda keeps alive. Each request starts its own count
         // at zero.
         auto sent = std::make_shared<size_t>(0);
         res.set_chunked_content_provider("text/xml", [sent](size_t, httplib::DataSink& sink) {
             static const std::string kMegabyte(1u << 20, 'x');
             // After 50 pieces of 1 MiB the body would end properly. A client that took everything
             // would therefore see a success, and the failure can only come from its own size
             // limit.
             if (*sent >= 50 * kMegabyte.size()) {
                 sink.done();
                 return true;
             }
             *sent += kMegabyte.size();
             return sink.write(kMegabyte.data(), kMegabyte.size());
         });
     },
     "body larger than", 5000},
    {"redirects to itself",
     [](const httplib::Request& req, httplib::Response& res, mx::testing::LoopbackHttp&) {
         // The target matches the same route again, so the chain ends only when the client stops
         // following.
         res.set_redirect(req.path);
     },
     "redirects followed", 5000},
};

// A promotion server whose "/fault/..." routes misbehave as `fault` says.
PromoServer faultyServer(const Fault& fault) {
    // Holding the fault by reference works because the table's entries live as long as the
    // program; a temporary Fault would be gone when the route answers.
    return PromoServer([&fault](httplib::Server& s, mx::testing::LoopbackHttp& self) {
        // The pattern takes any path below "/fault/", so one server serves both the feed request
        // and "/fault/app.png".
        s.Get(R"(/fault/.*)", [&fault, &self](const httplib::Request& req, httplib::Response& res) {
            fault.answer(req, res, self);
        });
    });
}

HarnessOptions boundedOptions(const std::string& base, long timeoutMs) {
    HarnessOptions o;
    o.promoServer = base;
    // The same bound covers connecting and the whole request, so neither a silent port nor a slow
    // body can hold a test for long.
    o.http.connectTimeoutMs = timeoutMs;
    o.http.totalTimeoutMs = timeoutMs;
    return o;
}

TEST(PromoNetworkFaults, AFeedRequestEndsWithAFailureAndChangesNothing) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        PromoServer server = faultyServer(fault);
        Harness h(boundedOptions(server.http.url("/fault"), fault.timeoutMs));
        seedEarlierFeed(h);
        const auto before = promoKeys(h);
        h.launch(768, 1024);
        h.stepFrames(1);
        ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
        h.stepFrames(1);
        ASSERT_TRUE(settle(h)) << "ended within the client's bounds";
        EXPECT_TRUE(loggedPart(h, "response failed"));
        EXPECT_TRUE(loggedPart(h, fault.reason)) << fault.reason;
        EXPECT_EQ(promoKeys(h), before);
        // A handler in hold() is not woken by the client giving up; this lets it return.
        server.http.release();
    }
}

TEST(PromoNetworkFaults, APictureRequestEndsWithAFailureAndStoresNoPicture) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        PromoServer server = faultyServer(fault);
        // The base address lacks "/fault" and the host's question is left unanswered, so no feed
        // is fetched and the logged failure belongs to the picture.
        Harness h(boundedOptions(server.http.url(), fault.timeoutMs));
        seedEarlierFeed(h);
        h.launch(768, 1024);
        // A stored feed of one app whose picture comes from the faulty route.
        mx::Store& store = h.director().store();
        // With one name in the list the pick has no choice, and its picture URL leads to the
        // faulty route.
        store.setString("cp_app_name", "Faulty Pictures");
        store.setString("cp_app_image_url", server.http.url("/fault/app.png"));
        DetailForCrossPromotion::create()->setNextItemtoShow();
        // The name is stored before the picture request has ended, so it can be checked without
        // waiting.
        ASSERT_EQ(store.getString("APPP_TO_SHOW_NAME"), "Faulty Pictures");
        ASSERT_TRUE(settle(h)) << "ended within the client's bounds";
        EXPECT_TRUE(loggedPart(h, "response failed"));
        EXPECT_TRUE(loggedPart(h, fault.reason)) << fault.reason;
        EXPECT_EQ(h.director().store().getString("APPP_TO_SHOW_IMAGE_BUFFER"),
                  "earlier APPP_TO_SHOW_IMAGE_BUFFER");
        EXPECT_TRUE(savedPictures(h).empty());
        server.http.release();
    }
}

TEST(PromoNetworkFaults, TheGameRunsOnWhileARequestHangs) {
    // The client's bounds are far away here: only the server decides when it answers.
    PromoServer server([](httplib::Server& s, mx::testing::LoopbackHttp& self) {
        s.Get("/held/cpp.php", [&self](const httplib::Request&, httplib::Response& res) {
            self.hold();
            res.set_content(feedXml({{"Held Feed", "u", "p", ""}}), "text/xml");
        });
    });
    HarnessOptions o = promoOptions(server);
    o.promoServer += "/held";
    Harness h(o);
    h.launch(768, 1024);
    h.stepFrames(1);
    ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
    h.stepFrames(1);
    // Counting starts only when the server really holds the request; frames run before that would
    // prove nothing.
    ASSERT_TRUE(server.http.waitForHeld(1));
    const size_t frames = h.director().frameCount();
    h.step(2.0);
    // Two seconds at 60 frames a second make 120 frames.
    EXPECT_EQ(h.director().frameCount(), frames + 120) << "no frame waits for the network";
    // Shows that the request was still open during all those frames and had not quietly ended.
    EXPECT_GT(h.director().http().pending(), 0u);
    EXPECT_EQ(h.sceneName(), "HelloWorld");
    server.http.release();
    ASSERT_TRUE(settle(h));
    EXPECT_EQ(h.director().store().getString("cp_app_name"), "Held Feed");
}

TEST(PromoNetworkFaults, AServerThatIsDownFailsAtOnce) {
    // Lives until the end of the test, so that the port stays refused while the client tries it.
    mx::testing::RefusingPort down;
    Harness h(boundedOptions("http://127.0.0.1:" + std::to_string(down.port()), 5000));
    seedEarlierFeed(h);
    const auto before = promoKeys(h);
    launchAndFetch(h);
    // Only the prefix is checked, since the rest is the network layer's own wording.
    EXPECT_TRUE(loggedPart(h, "error buffer: "));
    EXPECT_EQ(promoKeys(h), before);
}

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
