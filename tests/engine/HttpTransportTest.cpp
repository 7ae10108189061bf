// The HTTP client over a transport that answers as the test says: what a completion
// sees from each kind of report, and a transport that answers from inside start()
// (the browser does, for a request it cannot send) still delivers only through poll().
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/services/HttpClient.h"
#include "engine/services/HttpTransport.h"

namespace mx {
namespace {

// Answers every request at once, inside start(), with what `answer` gives.
class AnsweringTransport final : public HttpTransport {
  public:
    using Answer = std::function<HttpTransferResult(const std::string& url)>;
    // `stopped` points at a flag owned by the test, because the client owns the transport and the
    // test has no other way to see stop() being called. The flag must outlive the client.
    AnsweringTransport(Finished finished, Answer answer, bool* stopped)
        : finished_(std::move(finished)), answer_(std::move(answer)), stopped_(stopped) {}
    // Reports the result before returning, so the client is told about `id` while its own call to
    // start() is still running. The request must already be known to the client by then.
    void start(uint64_t id, const std::string& url) override { finished_(id, answer_(url)); }
    void stop() override { *stopped_ = true; }

  private:
    Finished finished_;
    Answer answer_;
    bool* stopped_;
};

HttpTransferResult bodyOf(long status, const std::string& text) {
    HttpTransferResult r;
    r.status = status;
    r.body.assign(text.begin(), text.end());
    return r;
}

std::unique_ptr<HttpClient> answeringClient(const EventSink& sink, HttpOptions options,
                                            AnsweringTransport::Answer answer, bool* stopped) {
    // The factory refers to this function's parameters, so it has to run during the constructor
    // call and not later. What the transport keeps is independent of them: `answer` is copied and
    // `stopped` is a plain pointer.
    return std::make_unique<HttpClient>(
        sink, options, [&](HttpTransport::Finished finished) -> std::unique_ptr<HttpTransport> {
            return std::make_unique<AnsweringTransport>(std::move(finished), answer, stopped);
        });
}

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(HttpTransportTest, WhatACompletionSeesOfEachReport) {
    HttpTransferResult tooLarge;
    tooLarge.status = 200;
    tooLarge.bodyTooLarge = true;
    // No status is set, as no server answered; the loop compares the response with whatever status
    // the report holds.
    HttpTransferResult refused;
    refused.error = "could not connect";
    struct Case {
        const char* name;
        HttpTransferResult report;
        bool succeeded;
        std::string error;
        std::string body;
    };
    // 200 and 204 succeed even with an empty body, while 302 and 404 fail with a message made from
    // the status. A 404 keeps its body, but a body over the bound is dropped whole rather than
    // cut: "eleven byte" is 11 characters against a bound of 10, and the completion gets none of
    // them.
    const Case cases[] = {
        {"ok", bodyOf(200, "feed"), true, "", "feed"},
        {"no content", bodyOf(204, ""), true, "", ""},
        {"not found keeps its body", bodyOf(404, "gone"), false, "HTTP status 404", "gone"},
        {"redirect not followed", bodyOf(302, ""), false, "HTTP status 302", ""},
        {"stopped at the bound", tooLarge, false, "body larger than 10 bytes", ""},
        // A transport that passes on more than the bound: the client still holds it.
        {"over the bound", bodyOf(200, "eleven byte"), false, "body larger than 10 bytes", ""},
        {"transport error", refused, false, "could not connect", ""},
    };
    HttpOptions options;
    options.maxBodyBytes = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventSink sink;
        bool stopped = false;
        // The answer refers to the current case, so the client is built anew inside the loop and
        // ends with the iteration.
        auto client = answeringClient(
            sink, options, [&](const std::string&) { return c.report; }, &stopped);
        std::vector<HttpResponse> responses;
        client->get("http://promo.test/feed", c.name, nullptr,
                    [&](const HttpResponse& r) { responses.push_back(r); });
        // A single poll() without waiting is enough, because the transport has already answered
        // inside get().
        client->poll();
        ASSERT_EQ(responses.size(), 1u);
        const HttpResponse& r = responses[0];
        EXPECT_EQ(r.succeeded, c.succeeded);
        // The status is passed on as reported, whether or not the request succeeded.
        EXPECT_EQ(r.status, c.report.status);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(text(r.body), c.body);
        EXPECT_EQ(r.tag, c.name);
        EXPECT_EQ(r.url, "http://promo.test/feed");
    }
}

TEST(HttpTransportTest, AnAnswerFromInsideStartStillWaitsForPoll) {
    EventSink sink;
    std::vector<std::string> events;
    sink.setListener([&](const Event& e) { events.push_back(e.type + " " + *e.field("tag")); });
    bool stopped = false;
    auto client = answeringClient(
        sink, HttpOptions{}, [](const std::string&) { return bodyOf(200, "feed"); }, &stopped);

    std::vector<std::string> delivered;
    auto target = std::make_shared<int>(1);
    // `target` is moved into get() below, which leaves the client as its only owner; this weak
    // reference shows when it is let go.
    std::weak_ptr<int> watch = target;
    int stepsRun = 0;
    client->get(
        "http://promo.test/feed", "feed", std::move(target),
        [&](const HttpResponse& r) {
            delivered.push_back(r.tag + ":" + text(r.body));
            // As the promotion does: the next request from inside a completion.
            client->get("http://promo.test/icon.png", "icon", nullptr,
                        [&](const HttpResponse& next) { delivered.push_back(next.tag); });
        },
        [&](HttpResponse& r) {
            // Adds to the body, so that "feed!" in the completion proves the step ran first and
            // its change was kept.
            ++stepsRun;
            r.body.push_back('!');
        });
    EXPECT_TRUE(delivered.empty()) << "nothing is delivered inside get()";
    // The step runs as soon as the answer arrives, here still inside get(); only the completion
    // waits for poll().
    EXPECT_EQ(stepsRun, 1);
    EXPECT_EQ(client->pending(), 1u);
    EXPECT_FALSE(watch.expired());

    client->poll();
    // The icon's answer also arrived during this poll(), yet it is not in the list: a poll
    // delivers what was waiting when it began. Otherwise a completion that keeps sending requests
    // could hold the caller in poll() without end.
    EXPECT_EQ(delivered, std::vector<std::string>{"feed:feed!"});
    EXPECT_TRUE(watch.expired()) << "released once delivered";
    EXPECT_EQ(client->pending(), 1u) << "the request sent during delivery waits for the next poll";

    client->poll();
    EXPECT_EQ(delivered, (std::vector<std::string>{"feed:feed!", "icon"}));
    EXPECT_EQ(client->pending(), 0u);
    // One event per request, in the order of the get() calls, including the one made from inside a
    // completion.
    EXPECT_EQ(events, (std::vector<std::string>{"http feed", "http icon"}));

    client->shutdown();
    EXPECT_TRUE(stopped);
    // After shutdown a request is ignored entirely: no event is reported and its completion does
    // not run, so both counts stay at 2.
    client->get("http://promo.test/late", "late", nullptr,
                [&](const HttpResponse&) { delivered.push_back("late"); });
    client->poll();
    EXPECT_EQ(delivered.size(), 2u) << "nothing is sent after shutdown";
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace mx
