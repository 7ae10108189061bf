// HostBridge: messages between the game and its host application. A message is a
// name and an optional dictionary of strings, sent as one compact JSON envelope
// {"calling_method_name": name, "calling_method_params": {...}} with non-ASCII
// escaped. Host replies are parsed and delivered on the next frame to the first
// registered handler of that name whose target is still alive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Events.h"

namespace mx {

using StringMap = std::map<std::string, std::string>;

class HostBridge {
  public:
    using Sender = std::function<void(const std::string& json)>;
    using Handler = std::function<void(const StringMap& params)>;

    explicit HostBridge(const EventSink& events);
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
    // Unparsable text is logged to standard error and dropped (returns false).
    bool receive(const std::string& json);
    // Delivers replies received before this frame.
    void deliver();

  private:
    struct Entry {
        std::string group, name;
        std::weak_ptr<void> target;
        Handler handler;
    };
    const EventSink& events_;
    Sender sender_;
    std::vector<Entry> handlers_;
    std::vector<std::pair<std::string, StringMap>> inbox_;
};

}  // namespace mx
