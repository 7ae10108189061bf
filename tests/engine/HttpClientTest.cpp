// The HTTP client against a real server on the loopback address: bodies, statuses,
// the size cap, refused connections, timeouts, and delivery only through poll().
#if MX_HAVE_HTTPLIB

#include "engine/services/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Events.h"
#include "tests/support/LoopbackHttp.h"

namespace mx {
namespace {

using namespace std::chrono_literals;

// The test server's routes. "/slow" answers only once the test releases it (or
// after the server's safety bound, so a failing test cannot hang).
void testRoutes(httplib::Server& server, testing::LoopbackHttp& self) {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello, molarix", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such thing", "text/plain");
    });
    // The length is known up front, so a client can refuse these 4096 bytes before reading them;
    // "/streamed" covers the case where it can't.
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    server.Get("/streamed", [](const httplib::Request&, httplib::Response& res) {
        // No length given up front: the cap must hold while the body arrives.
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            // Eight chunks of 1024 bytes make 8192 in all, and the first chunk alone already
            // exceeds the 1000-byte cap the failure test sets.
            std::string chunk(1024, 'y');
            for (int i = 0; i < 8; ++i) {
                sink.write(chunk.data(), chunk.size());
            }
            // Marks the end of the chunked body. The provider returns true, so without this the
            // server would call it again for more data.
            sink.done();
            return true;
        });
    });
    // The number is how many redirects are left: /redirect/3 leads to /redirect/2, then
    // /redirect/1, then /hello, which makes three. The pattern admits digits only, so std::stoi
    // has a number to read.
    server.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        int left = std::stoi(req.matches[1]);
        res.set_redirect(left > 1 ? "/redirect/" + std::to_string(left - 1) : "/hello");
    });
    server.Get("/slow", [&self](const httplib::Request&, httplib::Response& res) {
        self.hold();
        res.set_content("late", "text/plain");
    });
}

class HttpClientTest : public ::testing::Test {
  protected:
    HttpClientTest() {
        sink.setListener([this](const Event& e) { events.push_back(e); });
    }

    // Shortens the limits so that a broken test ends soon. The connect limit is replaced whatever
    // the caller set; the total limit is replaced only if it still equals the default, so a test's
    // own value, such as 300, is kept.
    std::unique_ptr<HttpClient> makeClient(HttpOptions options = {}) {
        options.connectTimeoutMs = 2000;
        if (options.totalTimeoutMs == HttpOptions{}.totalTimeoutMs) {
            options.totalTimeoutMs = 5000;
        }
        return std::make_unique<HttpClient>(sink, options);
    }

    // Requests `url` and records its completion.
    void request(HttpClient& client, const std::string& url, const std::string& tag = "t") {
        // The callback refers to the fixture, so the client must not deliver after the fixture is
        // gone; the tests keep their clients as locals. Both lists grow together, so index i means
        // the same request in each.
        client.get(url, tag, nullptr, [this](const HttpResponse& r) {
            responses.push_back(r);
            deliveryThreads.push_back(std::this_thread::get_id());
        });
    }

    // Waits for the worker to finish what was sent, then delivers it (one frame).
    bool pollUntil(HttpClient& client, size_t count) {
        // Waiting delivers nothing by itself, hence the poll() after it. Ten seconds is above the
        // 5000 ms total limit makeClient sets, so a stuck request should meet its own timeout
        // first, and a worker that hangs gives false.
        if (!client.waitUntilFinished(10s)) {
            return false;
        }
        client.poll();
        return responses.size() >= count;
    }

    testing::LoopbackHttp server{testRoutes};
    EventSink sink;
    std::vector<Event> events;
    std::vector<HttpResponse> responses;
    std::vector<std::thread::id> deliveryThreads;
};

TEST_F(HttpClientTest, ASuccessfulRequestDeliversBodyStatusAndTag) {
    auto client = makeClient();
    request(*client, server.url("/hello"), "feed");
    // Checked before any wait or poll: the event is reported from inside get(), not on completion.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "http");
    EXPECT_EQ(*events[0].field("url"), server.url("/hello"));
    EXPECT_EQ(*events[0].field("tag"), "feed");
    // A request counts as pending until its completion is delivered, so this holds even if the
    // worker has already finished the transfer.
    EXPECT_EQ(client->pending(), 1u);

    ASSERT_TRUE(pollUntil(*client, 1));
    const HttpResponse& r = responses[0];
    EXPECT_TRUE(r.succeeded) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "hello, molarix");
    EXPECT_EQ(r.tag, "feed");
    EXPECT_EQ(r.error, "");
    // The completion ran on the thread that called poll(), not on the worker.
    EXPECT_EQ(deliveryThreads[0], std::this_thread::get_id());
    EXPECT_EQ(client->pending(), 0u);
}

TEST_F(HttpClientTest, FailuresAreReportedWithStatusAndErrorText) {
    testing::RefusingPort refusing;
    HttpOptions capped;
    capped.maxBodyBytes = 1000;
    auto client = makeClient(capped);
    struct Case {
        std::string url;
        long status;
        std::string errorPart;
    };
    // A status of 0 means it is not checked. "/streamed" has sent its 200 before the body passes
    // the cap, so that status must survive the failure. "/redirect/4" needs one redirect more than
    // the "/redirect/3" request sent below, which succeeds; together they fix the limit at three.
    // The last row shows that a scheme other than HTTP is turned down.
    const Case cases[] = {
        {server.url("/missing"), 404, "404"},
        {server.url("/big"), 0, "body larger than 1000 bytes"},
        {server.url("/streamed"), 200, "body larger than 1000 bytes"},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/", 0, "connect"},
        {server.url("/redirect/4"), 0, "redirect"},
        {"file:///etc/passwd", 0, "file"},
    };
    for (const Case& c : cases) {
        // The URL doubles as the tag, so the loop below can prove that responses[i] belongs to
        // cases[i] before comparing anything else.
        request(*client, c.url, c.url);
    }
    request(*client, server.url("/redirect/3"), "three redirects");
    // Six failing cases and the request with three redirects: seven completions, the last of which
    // is read through back().
    ASSERT_TRUE(pollUntil(*client, std::size(cases) + 1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const HttpResponse& r = responses[i];
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(r.tag, cases[i].url) << "delivered in completion order";
        EXPECT_FALSE(r.succeeded);
        if (cases[i].status != 0) {
            EXPECT_EQ(r.status, cases[i].status);
        }
        // Only a fragment is compared, which leaves the rest of the message free to change.
        EXPECT_NE(r.error.find(cases[i].errorPart), std::string::npos) << r.error;
    }
    const HttpResponse& followed = responses.back();
    EXPECT_TRUE(followed.succeeded) << followed.error;
    EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "hello, molarix");
}

TEST_F(HttpClientTest, ASlowServerRunsIntoTheTotalTimeout) {
    HttpOptions quick;
    // The server accepts the connection and then stays silent, so it is the total limit that ends
    // this request and not the connect limit.
    quick.totalTimeoutMs = 300;
    auto client = makeClient(quick);
    request(*client, server.url("/slow"));
    ASSERT_TRUE(pollUntil(*client, 1));
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_NE(responses[0].error.find("timed out"), std::string::npos) << responses[0].error;
}

TEST_F(HttpClientTest, TheTargetStaysAliveUntilDeliveryAndCompletionsWaitForPoll) {
    auto client = makeClient();
    auto target = std::make_shared<int>(7);
    // A weak reference observes the target without keeping it alive, so once `target` is reset the
    // client is its only owner.
    std::weak_ptr<int> watch = target;
    bool aliveInCallback = false;
    client->get(server.url("/hello"), "t", target, [&](const HttpResponse& r) {
        // Has to be read inside the callback, since the client lets go of the target once delivery
        // is over.
        aliveInCallback = !watch.expired();
        responses.push_back(r);
    });
    target.reset();
    EXPECT_FALSE(watch.expired()) << "the client holds the target";
    EXPECT_TRUE(responses.empty()) << "nothing is delivered inside get()";

    ASSERT_TRUE(pollUntil(*client, 1));
    EXPECT_TRUE(aliveInCallback);
    EXPECT_TRUE(watch.expired()) << "released once delivered";
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsTransfersAndDropsCompletions) {
    auto client = makeClient();
    auto target = std::make_shared<int>(1);
    std::weak_ptr<int> watch = target;
    bool called = false;
    client->get(server.url("/slow"), "slow", target, [&](const HttpResponse&) { called = true; });
    // Sent behind the held request, so destruction meets one transfer under way and another
    // completion that has not been delivered. Both share the target, and both must release it.
    client->get(server.url("/hello"), "queued", target,
                [&](const HttpResponse&) { called = true; });
    target.reset();
    // Without this wait the client could be destroyed before the transfer had reached the server,
    // and the abort would go untested.
    ASSERT_TRUE(server.waitForHeld(1));
    // The server still holds its answer: the client goes without waiting for it.
    client.reset();
    EXPECT_FALSE(called);
    EXPECT_TRUE(watch.expired());
}

TEST_F(HttpClientTest, AStepThatThrowsOnTheWorkerFailsOnlyItsRequest) {
    auto client = makeClient();
    bool stepRan = false;
    // The last argument is a step that runs on the worker once the answer is in and before the
    // completion is queued. An exception leaving a thread's function would end the process, so the
    // client has to catch it and turn its text into the error of this one request.
    client->get(
        server.url("/hello"), "throws", nullptr,
        [this](const HttpResponse& r) { responses.push_back(r); },
        [](HttpResponse&) { throw std::runtime_error("no memory for the picture"); });
    client->get(
        server.url("/hello"), "steps", nullptr,
        [this](const HttpResponse& r) { responses.push_back(r); },
        [&stepRan](HttpResponse& r) {
            // Written on the worker and read by the test only after pollUntil has waited for that
            // worker to finish.
            stepRan = true;
            // The completion sees the response as the step left it: "ok" replaces the server's
            // text.
            r.body.assign({'o', 'k'});
        });
    ASSERT_TRUE(pollUntil(*client, 2));
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_NE(responses[0].error.find("no memory for the picture"), std::string::npos)
        << responses[0].error;
    EXPECT_TRUE(responses[1].succeeded) << "the worker goes on";
    EXPECT_TRUE(stepRan);
    EXPECT_EQ(std::string(responses[1].body.begin(), responses[1].body.end()), "ok");
}

}  // namespace
}  // namespace mx

#endif  // MX_HAVE_HTTPLIB
