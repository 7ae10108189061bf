// LoopbackHttp: a real HTTP server on 127.0.0.1 and an ephemeral port, for tests.
// Routes are set up before it starts listening. It records the target ("/path?query")
// of every request it receives, and a gate lets a handler hold its answer until the
// test releases it, so a test can wait for the server instead of sleeping.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mx::testing {

class LoopbackHttp {
  public:
    using Routes = std::function<void(httplib::Server&, LoopbackHttp&)>;

    explicit LoopbackHttp(const Routes& routes) {
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                targets_.push_back(req.target);
            }
            changed_.notify_all();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        routes(server_, *this);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing to a server that has not started its loop yet.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }

    ~LoopbackHttp() {
        release();
        server_.stop();
        thread_.join();
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<std::string> targets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }
    // The targets whose path starts with `prefix`.
    std::vector<std::string> targets(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& t : targets()) {
            if (t.rfind(prefix, 0) == 0) {
                out.push_back(t);
            }
        }
        return out;
    }

    // Called by a handler: counts it as held and waits until release() (or a safety
    // bound, so a failing test cannot hang). Returns whether it was released.
    bool hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++held_;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }
    // Called by a handler that paces its answer: waits up to `wait`, or less once the
    // test has released the server. Returns whether it was released.
    bool waitReleased(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, wait, [this] { return released_; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Waits (bounded) until `count` handlers are holding.
    bool waitForHeld(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_ >= count; });
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> targets_;
    int held_ = 0;
    bool released_ = false;
};

// A port on 127.0.0.1 that refuses connections while this lives: bound, never
// listening. Once it is gone the port is free again (for a server to take).
class RefusingPort {
  public:
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace mx::testing
