// The desktop's HTTP transport: libcurl's easy interface on one worker thread, which
// takes the requests one at a time in the order they were sent. The body bound is
// held while the body arrives; stop() aborts the transfer in flight at its next
// progress call. libcurl itself is loaded by the worker at its first transfer.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/backend/curl/CurlLibrary.h"
#include "engine/services/HttpClient.h"
#include "engine/services/HttpTransport.h"

namespace mx {
namespace {

// What perform() shares with the two callbacks through their user pointers. It lives on
// perform()'s stack, which works because curl makes both calls from inside easyPerform.
struct Transfer {
    std::vector<uint8_t>* body = nullptr;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;
    bool outOfMemory = false;
    const std::atomic<bool>* abort = nullptr;
};

// Appends one piece of the body. Any return value other than the piece's size makes curl give up
// the transfer, so the reason is left in a flag for perform() to read afterwards.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // The check comes before the append, so the body never passes the bound. With a bound of 100
    // and 90 bytes held, a piece of 10 fits exactly, while a piece of 16 would make 106 and is
    // refused.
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
    // A non-zero return makes curl abort the transfer.
    return t.abort->load() ? 1 : 0;
}

// Runs one transfer to its end on the calling thread. A failure is told through `out.error`, an
// oversized body through `out.bodyTooLarge` alone.
void perform(const std::string& url, const HttpOptions& options, const std::atomic<bool>& abort,
             HttpTransferResult& out) {
    std::string unavailable;
    const CurlLibrary* lib = CurlLibrary::get(unavailable);
    if (!lib) {
        out.error = "no HTTP client library (" + unavailable + ")";
        return;
    }
    CURL* curl = lib->easyInit();
    if (!curl) {
        out.error = "could not create a transfer";
        return;
    }
    // Filled by position, so the order of Transfer's fields matters here.
    Transfer transfer{&out.body, options.maxBodyBytes, false, false, &abort};
    // curl writes its message here during the transfer, so the buffer has to outlive the handle's
    // use. It starts empty so that an unset message can be told apart below.
    char errors[CURL_ERROR_SIZE] = {0};
    lib->easySetopt(curl, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which does not go well with a program of
    // several threads.
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errors);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    lib->easySetopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A fourth redirect in a row fails the transfer.
    lib->easySetopt(curl, CURLOPT_MAXREDIRS, 3L);
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Lets curl refuse a body by its announced length, before any of it arrives. A length that is
    // not announced is caught by onBody() as the bytes come in.
    lib->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // curl leaves progress calls off by default; without this line onProgress() would not run and
    // stop() would have to wait for the transfer to end.
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = lib->easyPerform(curl);
    // Has to be read before the handle is cleaned up. It is 0 when no response came.
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    // The flags are looked at before the code, since a refusal by onBody() reaches curl as a plain
    // write error. A status such as 404 still gives CURLE_OK here: it is a finished transfer,
    // judged by `out.status`.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        out.bodyTooLarge = true;
        out.body = {};
    } else if (transfer.outOfMemory) {
        out.error = "out of memory for the body";
        out.body = {};
    } else if (code != CURLE_OK) {
        out.error = errors[0] ? errors : lib->easyStrerror(code);
    }
    lib->easyCleanup(curl);
}

class CurlTransport final : public HttpTransport {
  public:
    CurlTransport(const HttpOptions& options, Finished finished)
        : options_(options), finished_(std::move(finished)) {
        // Started in the constructor's body, once every member that workerLoop() uses has been
        // built.
        worker_ = std::thread([this] { workerLoop(); });
    }
    ~CurlTransport() override { stop(); }

    void start(uint64_t id, const std::string& url) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // After stop() no worker is left to take the request, so it is dropped without a
            // report.
            if (stopping_) {
                return;
            }
            queue_.push_back({id, url});
        }
        wake_.notify_one();
    }

    // Once this returns, `finished_` is not called again, since the worker has been joined. A
    // second call, such as the destructor's, finds nothing to join. It must not be called from
    // within `finished_`: the worker cannot join itself.
    void stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            // Requests still waiting are discarded unreported.
            queue_.clear();
        }
        abort_ = true;
        wake_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

  private:
    struct Job {
        uint64_t id;
        std::string url;
    };

    void workerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition is tested under the lock before sleeping, so a request queued
                // before the worker gets here is not missed.
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) {
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // The lock is released by now, so start() and stop() do not wait for a transfer.
            HttpTransferResult result;
            std::string failure =
                httpFailureOf([&] { perform(job.url, options_, abort_, result); });
            // A failure outside the transfer's own reporting replaces whatever `result` held by
            // then, so no half-filled body goes out.
            if (!failure.empty()) {
                result.body = {};
                result.bodyTooLarge = false;
                result.error = std::move(failure);
            }
            if (abort_) {
                return;  // stopped while it ran: nothing more is reported
            }
            // Called on the worker thread without the lock, so the receiver may call start() from
            // it. The next request waits until it returns.
            finished_(job.id, std::move(result));
        }
    }

    const HttpOptions options_;
    const Finished finished_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};  // read by the transfer in flight
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const HttpOptions& options,
                                                 HttpTransport::Finished finished) {
    return std::make_unique<CurlTransport>(options, std::move(finished));
}

}  // namespace mx
