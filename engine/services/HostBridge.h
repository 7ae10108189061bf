// HostBridge: messages between the game and its host application. A message is a
// name and an optional dictionary of strings, sent as one compact JSON envelope
// {"calling_method_name": name, "calling_method_params": {...}} with non-ASCII
// escaped. Host replies are parsed and delivered on the next frame to the first
// registered handler of that name whose target is still alive.
//
// Threads: receive() may be called from any thread (a phone's host often answers
// from its UI thread); everything else belongs to the game thread, the one that made
// the bridge.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Events.h"

namespace mx {

class Log;

using StringMap = std::map<std::string, std::string>;

class HostBridge {
  public:
    using Sender = std::function<void(const std::string& json)>;
    using Handler = std::function<void(const StringMap& params)>;

    explicit HostBridge(const EventSink& events);
    // Where warnings go (standard error without one).
    void setLog(Log* log) { log_ = log; }
    // Where envelopes go (the host's message callback).
    void setSender(Sender s) { sender_ = std::move(s); }
    // Sends nothing for an empty name. Parameters keep their insertion order.
    void send(const std::string& name,
              const std::optional<std::vector<std::pair<std::string, std::string>>>& params =
                  std::nullopt);
    // The exact envelope text for a message.
    static std::string envelope(
        const std::string& name,
        const std::optional<std::vector<std::pair<std::string, std::string>>>& params);

    void addHandler(const std::string& group, const std::string& name, std::weak_ptr<void> target,
                    Handler handler);
    void removeHandlers(const std::string& group);
    // A reply from the host; parsed now, delivered on the next deliver().
    // Unparsable text is logged and dropped (returns false); from another thread the
    // line is written by the next deliver().
    bool receive(const std::string& json);
    // Delivers replies received before this frame.
    void deliver();
    // The calling thread is the game thread from now on (it was the constructing one).
    void becomeGameThread() { gameThread_ = std::this_thread::get_id(); }

  private:
    struct Entry {
        std::string group, name;
        std::weak_ptr<void> target;
        Handler handler;
    };
    void warn(const std::string& line);
    const EventSink& events_;
    Log* log_ = nullptr;
    Sender sender_;
    std::vector<Entry> handlers_;
    std::thread::id gameThread_ = std::this_thread::get_id();
    std::mutex inboxMutex_;  // guards the two below
    std::vector<std::pair<std::string, StringMap>> inbox_;
    std::vector<std::string> warnings_;
};

}  // namespace mx
