// The HTTP client in the browser: each GET goes through the browser's fetch, which
// calls back on the game's own thread between frames; completions are delivered by
// poll() in the next frame, as on the desktop. The same bounds: a total timeout and a
// maximum body size (the browser does the connecting). There is no worker thread: a
// request's worker step runs when its transfer ends, before the completion is queued.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/services/HttpClient.h"

namespace mx {

struct HttpClient::Request {
    HttpResponse response;
    std::shared_ptr<void> keepAlive;
    Completion done;
    WorkerStep onWorker;
    HttpClient* owner = nullptr;
    emscripten_fetch_t* fetch = nullptr;
};

HttpClient::HttpClient(const EventSink& events, HttpOptions options)
    : events_(events), options_(options) {
}

HttpClient::~HttpClient() {
    shutdown();
}

void HttpClient::shutdown() {
    // Transfers still running are cancelled; their completions are dropped, and so are
    // those of later requests.
    stopping_ = true;
    finished_.clear();
    for (auto& request : queue_) {
        if (request->fetch != nullptr) {
            emscripten_fetch_t* fetch = request->fetch;
            request->fetch = nullptr;
            fetch->userData = nullptr;
            emscripten_fetch_close(fetch);
        }
    }
    queue_.clear();
    inFlight_ = 0;
}

void HttpClient::get(const std::string& url, const std::string& tag,
                     std::shared_ptr<void> keepAlive, Completion done, WorkerStep onWorker) {
    if (stopping_) {
        return;  // the target is released with `keepAlive`; the completion never runs
    }
    auto request = std::make_shared<Request>();
    request->response.url = url;
    request->response.tag = tag;
    request->keepAlive = std::move(keepAlive);
    request->done = std::move(done);
    request->onWorker = std::move(onWorker);
    request->owner = this;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = unsigned(std::max(1L, options_.totalTimeoutMs));
    // Lambdas of a member function: they may reach the client's own queues.
    static constexpr auto finish = [](emscripten_fetch_t* fetch, bool transferred) {
        auto* request = static_cast<Request*>(fetch->userData);
        if (request == nullptr) {
            emscripten_fetch_close(fetch);
            return;
        }
        HttpClient& client = *request->owner;
        HttpResponse& r = request->response;
        r.status = fetch->status;
        const size_t max = client.options_.maxBodyBytes;
        if (!transferred) {
            r.error = fetch->status == 0 ? "the request failed or timed out"
                                         : "HTTP status " + std::to_string(fetch->status);
        } else if (size_t(fetch->numBytes) > max) {
            r.error = "body larger than " + std::to_string(max) + " bytes";
        } else {
            r.body.assign(fetch->data, fetch->data + fetch->numBytes);
            r.succeeded = fetch->status >= 200 && fetch->status < 300;
            if (!r.succeeded) {
                r.error = "HTTP status " + std::to_string(fetch->status);
            }
        }
        if (r.succeeded && request->onWorker) {
            request->onWorker(r);
        }
        request->onWorker = nullptr;
        request->fetch = nullptr;
        auto it = std::find_if(client.queue_.begin(), client.queue_.end(),
                               [request](const auto& q) { return q.get() == request; });
        if (it != client.queue_.end()) {
            client.finished_.push_back(std::move(*it));
            client.queue_.erase(it);
            --client.inFlight_;
        }
        emscripten_fetch_close(fetch);
    };
    attr.onsuccess = [](emscripten_fetch_t* fetch) { finish(fetch, true); };
    attr.onerror = [](emscripten_fetch_t* fetch) { finish(fetch, false); };
    attr.userData = request.get();
    queue_.push_back(request);
    ++inFlight_;
    events_.emit("http", {{"url", url}, {"tag", tag}});
    request->fetch = emscripten_fetch(&attr, url.c_str());
}

void HttpClient::poll() {
    std::vector<std::shared_ptr<Request>> ready;
    ready.swap(finished_);
    for (auto& request : ready) {
        if (request->done) {
            request->done(request->response);
        }
        request->done = nullptr;
        request->keepAlive.reset();
    }
}

size_t HttpClient::pending() const {
    return inFlight_ + finished_.size();
}

void HttpClient::workerLoop() {
}

}  // namespace mx
