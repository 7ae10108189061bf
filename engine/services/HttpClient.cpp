/*
 * Carries each GET from its caller to a transport and back to the game thread. get() files a
 * request under a fresh id and starts the transfer. finish() judges the result on the transport's
 * thread, runs the worker step and moves the request to the finished list, which poll() empties by
 * calling the completions. One mutex guards both lists, the id counter and the stopping flag, and
 * it is released before any callback or transport call.
 */
#include "engine/services/HttpClient.h"

#include <utility>

namespace mx {

// The url and tag are set by get(); the rest of `response` and `onWorker` belong to the
// transport's thread while the request runs; `keepAlive` and `done` to the game thread.
struct HttpClient::Request {
    HttpResponse response;
    std::shared_ptr<void> keepAlive;
    Completion done;
    WorkerStep onWorker;
};

namespace {

// Turns a transport's report into what the completion sees: the body bound first, then
// the transport's own error, then the status.
void settle(HttpResponse& response, HttpTransferResult&& result, size_t maxBodyBytes) {
    response.status = result.status;
    // A body of exactly maxBodyBytes passes: with the default of 8388608, one byte more gives the
    // error. Returning before the move leaves the response's body empty.
    if (result.bodyTooLarge || result.body.size() > maxBodyBytes) {
        response.error = "body larger than " + std::to_string(maxBodyBytes) + " bytes";
        return;
    }
    // Moved before the status is judged, so the completion of a 404 can still read the body that
    // came with it.
    response.body = std::move(result.body);
    if (!result.error.empty()) {
        response.error = std::move(result.error);
    } else if (response.status < 200 || response.status > 299) {
        response.error = httpStatusError(response.status);
    } else {
        response.succeeded = true;
    }
}

}  // namespace

HttpClient::HttpClient(const EventSink& events, HttpOptions options)
    : HttpClient(events, options, [options](HttpTransport::Finished finished) {
          return makeHttpTransport(options, std::move(finished));
      }) {
}

HttpClient::HttpClient(const EventSink& events, HttpOptions options, const TransportMaker& make)
    : events_(events), options_(options) {
    transport_ =
        make([this](uint64_t id, HttpTransferResult&& result) { finish(id, std::move(result)); });
}

HttpClient::~HttpClient() {
    shutdown();
}

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Called without the lock, because finish() takes it and a stop() that waits for a running
    // report would deadlock. The destructor comes here again after an explicit shutdown(), so a
    // transport must accept a second stop().
    if (transport_) {
        transport_->stop();
    }
    // Targets and completions are released here, on the owning thread.
    std::unordered_map<uint64_t, std::shared_ptr<Request>> running;
    std::vector<std::shared_ptr<Request>> finished;
    {
        // Only swapped here: the requests are destroyed at the end of the function, when the lock
        // is free again for a destructor that calls back into the client.
        std::lock_guard<std::mutex> lock(mutex_);
        running.swap(running_);
        finished.swap(finished_);
    }
}

void HttpClient::get(const std::string& url, const std::string& tag,
                     std::shared_ptr<void> keepAlive, Completion done, WorkerStep onWorker) {
    auto request = std::make_shared<Request>();
    request->response.url = url;
    request->response.tag = tag;
    request->keepAlive = std::move(keepAlive);
    request->done = std::move(done);
    request->onWorker = std::move(onWorker);
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        id = nextId_++;
        // Filed before start(), since finish() ignores an id it cannot find.
        running_.emplace(id, std::move(request));
    }
    events_.emit("http", {{"url", url}, {"tag", tag}});
    // Not under the lock: a transport may report from inside start().
    transport_->start(id, url);
}

void HttpClient::finish(uint64_t id, HttpTransferResult&& result) {
    std::shared_ptr<Request> request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = running_.find(id);
        if (it == running_.end()) {
            return;
        }
        // Copied, not taken out: while the worker step runs, pending() still counts the request
        // and waitUntilFinished() keeps waiting.
        request = it->second;
    }
    HttpResponse& response = request->response;
    std::string failure = httpFailureOf([&] {
        settle(response, std::move(result), options_.maxBodyBytes);
        if (response.succeeded && request->onWorker) {
            request->onWorker(response);
        }
    });
    // A step that throws arrives here with succeeded already true and perhaps a half-changed body,
    // so both are reset.
    if (!failure.empty()) {
        response.succeeded = false;
        response.body = {};
        response.error = std::move(failure);
    }
    request->onWorker = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(id);
        finished_.push_back(std::move(request));
    }
    finishedSignal_.notify_all();
}

void HttpClient::poll() {
    std::vector<std::shared_ptr<Request>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(finished_);
    }
    // The lock is free by now, so a completion may call get(); what finishes meanwhile waits for
    // the next poll().
    for (auto& request : ready) {
        if (request->done) {
            request->done(request->response);
        }
        request->done = nullptr;
        request->keepAlive.reset();
    }
}

size_t HttpClient::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_.size() + finished_.size();
}

bool HttpClient::waitUntilFinished(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finishedSignal_.wait_for(lock, bound, [this] { return running_.empty(); });
}

}  // namespace mx
