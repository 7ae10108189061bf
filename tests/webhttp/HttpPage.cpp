// A page that runs the HTTP client on the browser's fetch against the server of
// http-test.mjs: a body and the step, a missing page, the body bound, a refused
// connection, a malformed address, the total timeout, delivery only through poll, and
// a shutdown while a transfer still runs. Its findings go to window.httpFindings, one
// "PASS name" or "FAIL name: detail" line each, once every request has been answered.
#include <emscripten.h>
#include <emscripten/em_js.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/services/HttpClient.h"

namespace {

using mx::HttpClient;
using mx::HttpResponse;

struct Page {
    mx::EventSink sink;
    std::unique_ptr<HttpClient> client;
    std::unique_ptr<HttpClient> quick;  // a short total timeout
    std::vector<HttpResponse> responses;
    std::weak_ptr<int> target;
    std::weak_ptr<int> slowTarget;
    bool slowDelivered = false;
    std::string findings;
};

Page& page() {
    static Page p;
    return p;
}

void check(const std::string& name, bool ok, const std::string& detail = "") {
    page().findings += std::string(ok ? "PASS " : "FAIL ") + name +
                       (ok || detail.empty() ? "" : ": " + detail) + "\n";
}

EM_JS(void, publishFindings, (const char* text), { window.httpFindings = UTF8ToString(text); });

const HttpResponse* responseTagged(const std::string& tag) {
    for (const HttpResponse& r : page().responses) {
        if (r.tag == tag) {
            return &r;
        }
    }
    return nullptr;
}

std::string text(const std::vector<uint8_t>& body) {
    return std::string(body.begin(), body.end());
}

std::string describe(const HttpResponse* r) {
    if (r == nullptr) {
        return "not delivered";
    }
    return "succeeded " + std::to_string(r->succeeded) + ", status " + std::to_string(r->status) +
           ", error '" + r->error + "', body '" + text(r->body).substr(0, 40) + "'";
}

void record(HttpClient& client, const std::string& url, const std::string& tag,
            std::shared_ptr<void> keepAlive = nullptr, HttpClient::WorkerStep step = nullptr) {
    client.get(
        url, tag, std::move(keepAlive),
        [](const HttpResponse& r) { page().responses.push_back(r); }, std::move(step));
}

constexpr size_t kAnswered = 6;  // every request but the one held by the server

void finishPage() {
    Page& p = page();
    const HttpResponse* hello = responseTagged("hello");
    check("a body arrives, the step ran on it and the target lived until delivery",
          hello && hello->succeeded && hello->status == 200 &&
              text(hello->body) == "hello, molarix!" && p.target.expired(),
          describe(hello));
    const HttpResponse* missing = responseTagged("missing");
    check("a missing page fails with its status",
          missing && !missing->succeeded && missing->status == 404 &&
              missing->error == "HTTP status 404",
          describe(missing));
    const HttpResponse* big = responseTagged("big");
    check(
        "a body over the bound fails without its bytes",
        big && !big->succeeded && big->error == "body larger than 1000 bytes" && big->body.empty(),
        describe(big));
    const HttpResponse* refused = responseTagged("refused");
    check("a refused connection fails",
          refused && !refused->succeeded && refused->error == "the request failed or timed out",
          describe(refused));
    const HttpResponse* malformed = responseTagged("malformed");
    check("a malformed address fails",
          malformed && !malformed->succeeded && !malformed->error.empty(), describe(malformed));
    const HttpResponse* late = responseTagged("late");
    check("a server slower than the total timeout fails",
          late && !late->succeeded && late->error == "the request failed or timed out",
          describe(late));

    check("the held request is still pending", p.client->pending() == 1,
          std::to_string(p.client->pending()) + " pending");
    p.client->shutdown();
    check("a shutdown with a transfer running drops it and releases its target",
          p.slowTarget.expired() && !p.slowDelivered && p.client->pending() == 0);
    bool calledAfter = false;
    p.client->get("/hello", "after", nullptr, [&](const HttpResponse&) { calledAfter = true; });
    p.client->poll();
    check("nothing is sent after the shutdown", !calledAfter && p.client->pending() == 0);
    p.quick->shutdown();
    publishFindings(p.findings.c_str());
}

// Set by the test once the server has sent the held request's headers and the start
// of its body, so that the shutdown meets a transfer in the middle of its body.
EM_JS(int, serverHoldsTheBody, (), { return window.httpServerHolds ? 1 : 0; });

void frame() {
    Page& p = page();
    p.client->poll();
    p.quick->poll();

    if (p.responses.size() >= kAnswered && serverHoldsTheBody()) {
        emscripten_cancel_main_loop();
        finishPage();
    }
}

}  // namespace

int main() {
    Page& p = page();
    mx::HttpOptions options;
    options.maxBodyBytes = 1000;
    p.client = std::make_unique<HttpClient>(p.sink, options);
    mx::HttpOptions quick;
    quick.totalTimeoutMs = 300;
    p.quick = std::make_unique<HttpClient>(p.sink, quick);

    auto target = std::make_shared<int>(1);
    p.target = target;
    record(*p.client, "/hello", "hello", std::move(target),
           [](HttpResponse& r) { r.body.push_back('!'); });
    record(*p.client, "/missing", "missing");
    record(*p.client, "/big", "big");
    record(*p.client, "http://127.0.0.1:1/", "refused");
    record(*p.client, "http://[malformed/", "malformed");
    record(*p.quick, "/slow?late", "late");
    auto slowTarget = std::make_shared<int>(2);
    p.slowTarget = slowTarget;
    p.client->get("/slow?held", "held", std::move(slowTarget),
                  [](const HttpResponse&) { page().slowDelivered = true; });
    check("nothing is delivered inside get()", p.responses.empty(),
          std::to_string(p.responses.size()) + " delivered");
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
