// HttpClient: asynchronous HTTP GET on libcurl. Requests run on a worker thread;
// completions are queued and delivered on the game thread by poll() (the director
// calls it at the start of each frame). Bounded by connect and total timeouts and a
// maximum body size. The completion's target is kept alive until delivery.
// A request may carry a step that runs on the worker once its body has arrived
// (decoding a download there keeps that work off the game thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Events.h"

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
    // Runs on the worker thread after a successful transfer, before the completion is
    // queued; it must touch nothing the game thread uses.
    using WorkerStep = std::function<void(HttpResponse&)>;

    HttpClient(const EventSink& events, HttpOptions options = {});
    ~HttpClient();  // stops the worker; undelivered completions are dropped
    // Stops the worker and drops undelivered completions now; later requests are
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
    // Blocks until every request sent so far has finished on the worker (ready for
    // poll()), or `bound` has passed; returns whether they have. For tests and tools:
    // the game itself never waits.
    bool waitUntilFinished(std::chrono::milliseconds bound);

  private:
    struct Request;
    void workerLoop();
    void runOnWorker(Request& request);
    const EventSink& events_;
    HttpOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finishedSignal_;
    std::deque<std::shared_ptr<Request>> queue_;
    std::vector<std::shared_ptr<Request>> finished_;
    size_t inFlight_ = 0;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};  // read by transfers in flight
    std::thread worker_;
};

}  // namespace mx
