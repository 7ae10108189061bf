// The browser's HTTP transport: each GET goes through the browser's fetch, which calls
// back on the game's own thread between frames (or at once, from inside start(), when
// the request cannot even be sent). The browser does the connecting: the total timeout
// and the body bound are what it is given.
#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/services/HttpClient.h"
#include "engine/services/HttpTransport.h"

namespace mx {
namespace {

// Whether the browser can parse `url` (relative to the page). XMLHttpRequest.open throws
// on one it cannot, and that throw would leave the transfer unfinished for good.
EM_JS(int, browserCanParseUrl, (const char* url), {
    try {
        new URL(UTF8ToString(url), globalThis.location ? location.href : undefined);
        return 1;
    } catch (e) {
        return 0;
    }
});

class FetchTransport final : public HttpTransport {
  public:
    FetchTransport(const HttpOptions& options, Finished finished)
        : options_(options), finished_(std::move(finished)) {}
    ~FetchTransport() override { stop(); }

    void start(uint64_t id, const std::string& url) override {
        if (!browserCanParseUrl(url.c_str())) {
            fail(id, "malformed URL");
            return;
        }
        auto& transfer = running_[id];
        transfer = std::make_unique<Transfer>(Transfer{this, id, nullptr});
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = unsigned(std::max(1L, options_.totalTimeoutMs));
        attr.onsuccess = [](emscripten_fetch_t* fetch) { ended(fetch, true); };
        attr.onerror = [](emscripten_fetch_t* fetch) { ended(fetch, false); };
        attr.userData = transfer.get();
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
        // A transfer that has already ended is closed and gone; one that fetch could not
        // even create gets no callback at all.
        auto it = running_.find(id);
        if (it == running_.end()) {
            return;
        }
        if (fetch == nullptr) {
            running_.erase(it);
            fail(id, "could not create a transfer");
            return;
        }
        it->second->fetch = fetch;
    }

    void stop() override {
        auto running = std::move(running_);
        running_.clear();
        for (auto& [id, transfer] : running) {
            // Closing a running fetch calls its error callback at once; without its
            // userData that callback knows it was cancelled and leaves the closing here.
            if (transfer->fetch != nullptr) {
                transfer->fetch->userData = nullptr;
                emscripten_fetch_close(transfer->fetch);
            }
        }
    }

  private:
    // Reports a request that never reached the network.
    void fail(uint64_t id, const char* why) {
        HttpTransferResult failed;
        failed.error = why;
        finished_(id, std::move(failed));
    }

    struct Transfer {
        FetchTransport* owner;
        uint64_t id;
        emscripten_fetch_t* fetch;  // null until emscripten_fetch has returned
    };

    static void ended(emscripten_fetch_t* fetch, bool transferred) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        if (transfer == nullptr) {
            return;  // cancelled, or being closed: whoever closes it has it
        }
        FetchTransport& self = *transfer->owner;
        const uint64_t id = transfer->id;
        self.running_.erase(id);  // `transfer` is gone from here on
        HttpTransferResult result;
        result.status = fetch->status;
        if (!transferred) {
            result.error = fetch->status == 0 ? "the request failed or timed out"
                                              : httpStatusError(fetch->status);
        } else if (size_t(fetch->numBytes) > self.options_.maxBodyBytes) {
            result.bodyTooLarge = true;
        } else {
            result.body.assign(fetch->data, fetch->data + fetch->numBytes);
        }
        // Closing a fetch that is not done calls its error callback once more.
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
        self.finished_(id, std::move(result));
    }

    const HttpOptions options_;
    const Finished finished_;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> running_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const HttpOptions& options,
                                                 HttpTransport::Finished finished) {
    return std::make_unique<FetchTransport>(options, std::move(finished));
}

}  // namespace mx
