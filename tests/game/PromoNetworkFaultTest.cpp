// The promotion client against a network that misbehaves: a server that is down,
// never answers, trickles, drops the connection, sends a body without end or
// redirects for ever. Each request, feed or picture, ends within the client's bounds
// with a failure, nothing stored changes, and the game's frames run on meanwhile.
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Director.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"

namespace molarix::testing {
namespace {

using FaultHandler =
    std::function<void(const httplib::Request&, httplib::Response&, mx::testing::LoopbackHttp&)>;

struct Fault {
    const char* name;
    FaultHandler answer;
    bool lasts;          // keeps the request open until the client's time is up
    const char* reason;  // part of the client's error text
};

const Fault kFaults[] = {
    {"never answers",
     [](const httplib::Request&, httplib::Response&, mx::testing::LoopbackHttp& server) {
         server.hold();
     },
     true, "timed out"},
    {"trickles 10 bytes a second",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp& server) {
         res.set_chunked_content_provider("text/xml", [&server](size_t, httplib::DataSink& sink) {
             if (server.waitReleased(std::chrono::milliseconds(100))) {
                 return false;
             }
             return sink.write("<", 1);
         });
     },
     true, "timed out"},
    {"drops the connection mid-body",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp&) {
         res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
             sink.write("<xml><games><game><name>Half", 28);
             return false;
         });
     },
     false, "transfer closed"},
    {"50 MB without a declared size",
     [](const httplib::Request&, httplib::Response& res, mx::testing::LoopbackHttp&) {
         auto sent = std::make_shared<size_t>(0);
         res.set_chunked_content_provider("text/xml", [sent](size_t, httplib::DataSink& sink) {
             static const std::string kMegabyte(1u << 20, 'x');
             if (*sent >= 50 * kMegabyte.size()) {
                 sink.done();
                 return true;
             }
             *sent += kMegabyte.size();
             return sink.write(kMegabyte.data(), kMegabyte.size());
         });
     },
     false, "body larger than"},
    {"redirects to itself",
     [](const httplib::Request& req, httplib::Response& res, mx::testing::LoopbackHttp&) {
         res.set_redirect(req.path);
     },
     false, "redirects followed"},
};

// A promotion server whose "/fault/..." routes misbehave as `fault` says.
PromoServer faultyServer(const Fault& fault) {
    return PromoServer([&fault](httplib::Server& s, mx::testing::LoopbackHttp& self) {
        s.Get(R"(/fault/.*)", [&fault, &self](const httplib::Request& req, httplib::Response& res) {
            fault.answer(req, res, self);
        });
    });
}

HarnessOptions boundedOptions(const std::string& base) {
    HarnessOptions o;
    o.promoServer = base;
    o.http.connectTimeoutMs = 400;
    o.http.totalTimeoutMs = 400;
    return o;
}

// Frames keep coming while a request that lasts is still open.
void expectFramesRunWhileOpen(Harness& h, const Fault& fault) {
    if (!fault.lasts) {
        return;
    }
    const size_t frames = h.director().frameCount();
    h.stepFrames(30);
    EXPECT_EQ(h.director().frameCount(), frames + 30);
    EXPECT_GT(h.director().http().pending(), 0u) << "the request is still open";
}

TEST(PromoNetworkFaults, AFeedRequestEndsWithAFailureAndChangesNothing) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        PromoServer server = faultyServer(fault);
        Harness h(boundedOptions(server.http.url("/fault")));
        seedEarlierFeed(h);
        const auto before = promoKeys(h);
        h.launch(768, 1024);
        h.stepFrames(1);
        ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
        h.stepFrames(1);
        expectFramesRunWhileOpen(h, fault);
        ASSERT_TRUE(settle(h)) << "ended within the client's bounds";
        EXPECT_TRUE(loggedPart(h, "response failed"));
        EXPECT_TRUE(loggedPart(h, fault.reason)) << fault.reason;
        EXPECT_EQ(promoKeys(h), before);
        server.http.release();
    }
}

TEST(PromoNetworkFaults, APictureRequestEndsWithAFailureAndStoresNoPicture) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        PromoServer server = faultyServer(fault);
        server.setFeed(feedXml({{"Faulty Pictures", "u", "p", server.http.url("/fault/app.png")}}));
        Harness h(boundedOptions(server.http.url()));
        seedEarlierFeed(h);
        h.launch(768, 1024);
        h.stepFrames(1);
        ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
        h.stepFrames(1);
        ASSERT_TRUE(h.director().http().waitUntilFinished(std::chrono::seconds(5)));
        h.stepFrames(1);  // the feed lands and the picture is asked for
        ASSERT_EQ(h.director().store().getString("APPP_TO_SHOW_NAME"), "Faulty Pictures");
        expectFramesRunWhileOpen(h, fault);
        ASSERT_TRUE(settle(h)) << "ended within the client's bounds";
        EXPECT_TRUE(loggedPart(h, "response failed"));
        EXPECT_TRUE(loggedPart(h, fault.reason)) << fault.reason;
        EXPECT_EQ(h.director().store().getString("APPP_TO_SHOW_IMAGE_BUFFER"),
                  "earlier APPP_TO_SHOW_IMAGE_BUFFER");
        EXPECT_TRUE(savedPictures(h).empty());
        server.http.release();
    }
}

TEST(PromoNetworkFaults, AServerThatIsDownFailsAtOnce) {
    mx::testing::RefusingPort down;
    Harness h(boundedOptions("http://127.0.0.1:" + std::to_string(down.port())));
    seedEarlierFeed(h);
    const auto before = promoKeys(h);
    launchAndFetch(h);
    EXPECT_TRUE(loggedPart(h, "error buffer: "));
    EXPECT_EQ(promoKeys(h), before);
}

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
