#include "engine/services/HttpClient.h"

#include <curl/curl.h>

#include <exception>
#include <utility>

namespace mx {

struct HttpClient::Request {
    HttpResponse response;
    std::shared_ptr<void> keepAlive;
    Completion done;
    WorkerStep onWorker;
};

namespace {

struct Transfer {
    std::vector<uint8_t>* body = nullptr;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;
    bool outOfMemory = false;
    const std::atomic<bool>* abort = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t.body->size() + n > t.maxBodyBytes) {
        t.tooLarge = true;
        return 0;  // curl stops with a write error
    }
    // No exception may cross curl's C frames.
    try {
        t.body->insert(t.body->end(), data, data + n);
    } catch (...) {
        t.outOfMemory = true;
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& t = *static_cast<Transfer*>(user);
    return t.abort->load() ? 1 : 0;
}

void perform(const HttpOptions& options, const std::atomic<bool>& abort, HttpResponse& out) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "could not create a transfer";
        return;
    }
    Transfer transfer{&out.body, options.maxBodyBytes, false, false, &abort};
    char errors[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, out.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.error = "body larger than " + std::to_string(options.maxBodyBytes) + " bytes";
        out.body = {};
    } else if (transfer.outOfMemory) {
        out.error = "out of memory for the body";
        out.body = {};
    } else if (code != CURLE_OK) {
        out.error = errors[0] ? errors : curl_easy_strerror(code);
    } else if (out.status < 200 || out.status > 299) {
        out.error = "HTTP status " + std::to_string(out.status);
    } else {
        out.succeeded = true;
    }
    curl_easy_cleanup(curl);
}

}  // namespace

HttpClient::HttpClient(const EventSink& events, HttpOptions options)
    : events_(events), options_(options) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    worker_ = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
    shutdown();
}

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    abort_ = true;
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    // Targets and completions are released here, on the owning thread.
    queue_.clear();
    finished_.clear();
}

void HttpClient::get(const std::string& url, const std::string& tag,
                     std::shared_ptr<void> keepAlive, Completion done, WorkerStep onWorker) {
    auto request = std::make_shared<Request>();
    request->response.url = url;
    request->response.tag = tag;
    request->keepAlive = std::move(keepAlive);
    request->done = std::move(done);
    request->onWorker = std::move(onWorker);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
    events_.emit("http", {{"url", url}, {"tag", tag}});
}

void HttpClient::poll() {
    std::vector<std::shared_ptr<Request>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(finished_);
    }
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
    return queue_.size() + inFlight_ + finished_.size();
}

void HttpClient::workerLoop() {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
            ++inFlight_;
        }
        // Only the response and the worker step are touched here; the target and the
        // completion belong to the game thread.
        runOnWorker(*request);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --inFlight_;
            finished_.push_back(std::move(request));
        }
        finishedSignal_.notify_all();
    }
}

// A failure inside a transfer (out of memory, a throwing step) fails that request
// only; the worker and the game go on.
void HttpClient::runOnWorker(Request& request) {
    HttpResponse& response = request.response;
    try {
        perform(options_, abort_, response);
        if (response.succeeded && request.onWorker) {
            request.onWorker(response);
        }
    } catch (const std::exception& e) {
        response.succeeded = false;
        response.body = {};
        response.error = std::string("request failed inside the client: ") + e.what();
    } catch (...) {
        response.succeeded = false;
        response.body = {};
        response.error = "request failed inside the client";
    }
    request.onWorker = nullptr;
}

bool HttpClient::waitUntilFinished(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finishedSignal_.wait_for(lock, bound,
                                    [this] { return queue_.empty() && inFlight_ == 0; });
}

}  // namespace mx
