// HttpClient: asynchronous HTTP GET with completions on the game thread. The client
// keeps the requests, their targets and completions, the bounds and the delivery;
// the bytes travel through the platform's transport (HttpTransport.h): libcurl on a
// worker thread on the desktop, the browser's fetch on the web. Completions are queued
// and delivered on the game thread by poll() (the director calls it at the start of
// each frame). Bounded by connect and total timeouts and a maximum body size. The
// completion's target is kept alive until delivery.
// A request may carry a step that runs where its transfer ends (the curl worker, or
// the browser's callback) once its body has arrived: decoding a download there keeps
// that work off the frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Events.h"
#include "engine/services/HttpTransport.h"

namespace mx {

struct HttpResponse {
    bool succeeded = false;  // transfer done and status 2xx
    long status = 0;
    std::vector<uint8_t> body;
    std::string error;  // the client's error text on failure
    std::string tag;
    std::string url;
};

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBodyBytes = 8u << 20;
};

class HttpClient {
  public:
    using Completion = std::function<void(const HttpResponse&)>;
    // Runs where the transfer ends (the worker thread on the desktop) after a
    // successful transfer, before the completion is queued; it must touch nothing the
    // game thread uses.
    using WorkerStep = std::function<void(HttpResponse&)>;

    using TransportMaker = std::function<std::unique_ptr<HttpTransport>(HttpTransport::Finished)>;

    // On the platform's own transport.
    HttpClient(const EventSink& events, HttpOptions options = {});
    // On the transport `make` returns, given the function it reports to.
    HttpClient(const EventSink& events, HttpOptions options, const TransportMaker& make);
    ~HttpClient();  // stops the transport; undelivered completions are dropped
    // Stops the transport and drops undelivered completions now; later requests are
    // dropped at once (their targets released, their completions never called).
    void shutdown();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `keepAlive` (may be null) is held until the completion has been delivered.
    void get(const std::string& url, const std::string& tag, std::shared_ptr<void> keepAlive,
             Completion done, WorkerStep onWorker = nullptr);
    // Delivers finished requests on the calling (game) thread.
    void poll();
    // Requests sent and not yet delivered.
    size_t pending() const;
    const HttpOptions& options() const { return options_; }
    // Blocks until every request sent so far has finished (ready for poll()), or
    // `bound` has passed; returns whether they have. For tests and tools on the
    // desktop: the game itself never waits.
    bool waitUntilFinished(std::chrono::milliseconds bound);

  private:
    struct Request;
    // The transport's report of one transfer, on the transport's thread.
    void finish(uint64_t id, HttpTransferResult&& result);

    const EventSink& events_;
    HttpOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable finishedSignal_;
    std::unordered_map<uint64_t, std::shared_ptr<Request>> running_;
    std::vector<std::shared_ptr<Request>> finished_;
    uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::unique_ptr<HttpTransport> transport_;
};

}  // namespace mx
