// HttpTransport: how one GET's bytes travel, under the HttpClient. A transport moves a
// URL's body within the client's bounds and reports each transfer once; the client
// does the rest (targets, completions, the status check, delivery on the game thread).
// Desktop: libcurl on a worker thread (engine/backend/curl). Browser: fetch, whose
// callbacks run on the game thread between frames (engine/backend/web).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mx {

struct HttpOptions;

// What a transport reports for one transfer.
struct HttpTransferResult {
    long status = 0;
    std::vector<uint8_t> body;
    std::string error;          // why the transfer failed; empty when it completed
    bool bodyTooLarge = false;  // stopped at the body bound; the body is dropped
};

class HttpTransport {
  public:
    // Reports a started transfer, once, on the transport's own thread (a worker, or the
    // game thread between frames). Not called for transfers cancelled by stop().
    using Finished = std::function<void(uint64_t id, HttpTransferResult&& result)>;

    virtual ~HttpTransport() = default;
    virtual void start(uint64_t id, const std::string& url) = 0;
    // Cancels every unfinished transfer; once it returns, nothing more is reported.
    virtual void stop() = 0;
};

// The platform's transport: libcurl's worker on the desktop, fetch in the browser.
std::unique_ptr<HttpTransport> makeHttpTransport(const HttpOptions& options,
                                                 HttpTransport::Finished finished);

// The error texts both transports and the client share.
inline std::string httpStatusError(long status) {
    return "HTTP status " + std::to_string(status);
}

// Runs `work`; what it throws fails that one request (out of memory, a throwing
// step) instead of the worker or the game. Returns the error text, or "" if nothing
// was thrown.
template <typename Work>
std::string httpFailureOf(Work&& work) {
    try {
        work();
        return {};
    } catch (const std::exception& e) {
        return std::string("request failed inside the client: ") + e.what();
    } catch (...) {
        return "request failed inside the client";
    }
}

}  // namespace mx
