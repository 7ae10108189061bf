// The HTTP client against a real server on the loopback address: bodies, statuses,
// the size cap, refused connections, timeouts, and delivery only through poll().
#if MX_HAVE_HTTPLIB

#include "engine/services/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Events.h"

namespace mx {
namespace {

using namespace std::chrono_literals;

// A server on 127.0.0.1 and an ephemeral port. "/slow" answers only once the test
// releases it (or after a safety bound, so a failing test cannot hang).
class LoopbackServer {
  public:
    LoopbackServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, molarix", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "application/octet-stream");
        });
        server_.Get("/streamed", [](const httplib::Request&, httplib::Response& res) {
            // No length given up front: the cap must hold while the body arrives.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string chunk(1024, 'y');
                for (int i = 0; i < 8; ++i) {
                    sink.write(chunk.data(), chunk.size());
                }
                sink.done();
                return true;
            });
        });
        server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            res.set_redirect(left > 1 ? "/redirect/" + std::to_string(left - 1) : "/hello");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex_);
            slowStarted_ = true;
            released_.notify_all();
            released_.wait_for(lock, 10s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~LoopbackServer() {
        release();
        server_.stop();
        thread_.join();
    }

    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

    // Waits (bounded) until a "/slow" request has reached the server.
    bool waitForSlowRequest() {
        std::unique_lock<std::mutex> lock(mutex_);
        return released_.wait_for(lock, 5s, [this] { return slowStarted_; });
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    bool slowStarted_ = false;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
  public:
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { close(fd_); }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
  protected:
    HttpClientTest() {
        sink.setListener([this](const Event& e) { events.push_back(e); });
    }

    std::unique_ptr<HttpClient> makeClient(HttpOptions options = {}) {
        options.connectTimeoutMs = 2000;
        if (options.totalTimeoutMs == HttpOptions{}.totalTimeoutMs) {
            options.totalTimeoutMs = 5000;
        }
        return std::make_unique<HttpClient>(sink, options);
    }

    // Requests `url` and records its completion.
    void request(HttpClient& client, const std::string& url, const std::string& tag = "t") {
        client.get(url, tag, nullptr, [this](const HttpResponse& r) {
            responses.push_back(r);
            deliveryThreads.push_back(std::this_thread::get_id());
        });
    }

    // Runs frames (poll) until `count` completions have arrived; bounded.
    bool pollUntil(HttpClient& client, size_t count) {
        std::mutex m;
        std::condition_variable never;
        for (int frame = 0; frame < 4000; ++frame) {
            client.poll();
            if (responses.size() >= count) {
                return true;
            }
            std::unique_lock<std::mutex> lock(m);
            never.wait_for(lock, 2ms);
        }
        return false;
    }

    LoopbackServer server;
    EventSink sink;
    std::vector<Event> events;
    std::vector<HttpResponse> responses;
    std::vector<std::thread::id> deliveryThreads;
};

TEST_F(HttpClientTest, ASuccessfulRequestDeliversBodyStatusAndTag) {
    auto client = makeClient();
    request(*client, server.url("/hello"), "feed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "http");
    EXPECT_EQ(*events[0].field("url"), server.url("/hello"));
    EXPECT_EQ(*events[0].field("tag"), "feed");
    EXPECT_EQ(client->pending(), 1u);

    ASSERT_TRUE(pollUntil(*client, 1));
    const HttpResponse& r = responses[0];
    EXPECT_TRUE(r.succeeded) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "hello, molarix");
    EXPECT_EQ(r.tag, "feed");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(deliveryThreads[0], std::this_thread::get_id());
    EXPECT_EQ(client->pending(), 0u);
}

TEST_F(HttpClientTest, FailuresAreReportedWithStatusAndErrorText) {
    RefusingPort refusing;
    HttpOptions capped;
    capped.maxBodyBytes = 1000;
    auto client = makeClient(capped);
    struct Case {
        std::string url;
        long status;
        std::string errorPart;
    };
    const Case cases[] = {
        {server.url("/missing"), 404, "404"},
        {server.url("/big"), 0, "body larger than 1000 bytes"},
        {server.url("/streamed"), 200, "body larger than 1000 bytes"},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/", 0, "connect"},
        {server.url("/redirect/4"), 0, "redirect"},
        {"file:///etc/passwd", 0, "file"},
    };
    for (const Case& c : cases) {
        request(*client, c.url, c.url);
    }
    request(*client, server.url("/redirect/3"), "three redirects");
    ASSERT_TRUE(pollUntil(*client, std::size(cases) + 1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const HttpResponse& r = responses[i];
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(r.tag, cases[i].url) << "delivered in completion order";
        EXPECT_FALSE(r.succeeded);
        if (cases[i].status != 0) {
            EXPECT_EQ(r.status, cases[i].status);
        }
        EXPECT_NE(r.error.find(cases[i].errorPart), std::string::npos) << r.error;
    }
    const HttpResponse& followed = responses.back();
    EXPECT_TRUE(followed.succeeded) << followed.error;
    EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "hello, molarix");
}

TEST_F(HttpClientTest, ASlowServerRunsIntoTheTotalTimeout) {
    HttpOptions quick;
    quick.totalTimeoutMs = 300;
    auto client = makeClient(quick);
    request(*client, server.url("/slow"));
    ASSERT_TRUE(pollUntil(*client, 1));
    server.release();
    EXPECT_FALSE(responses[0].succeeded);
    EXPECT_NE(responses[0].error.find("timed out"), std::string::npos) << responses[0].error;
}

TEST_F(HttpClientTest, TheTargetStaysAliveUntilDeliveryAndCompletionsWaitForPoll) {
    auto client = makeClient();
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> watch = target;
    bool aliveInCallback = false;
    client->get(server.url("/hello"), "t", target, [&](const HttpResponse& r) {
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
    client->get(server.url("/hello"), "queued", target,
                [&](const HttpResponse&) { called = true; });
    target.reset();
    ASSERT_TRUE(server.waitForSlowRequest());
    auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(called);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace mx

#endif  // MX_HAVE_HTTPLIB
