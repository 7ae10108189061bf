// Events: what the engine tells an observer (the automation driver, tests) as it
// happens: host messages, sounds, music, screen changes, HTTP requests, log lines,
// store flushes and the end of the application.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mx {

struct Event {
    std::string
        type;  // "host", "effect", "effects", "music", "scene", "http", "log", "store_flush", "end"
    std::vector<std::pair<std::string, std::string>> fields;

    const std::string* field(const std::string& name) const {
        for (const auto& [k, v] : fields) {
            if (k == name) {
                return &v;
            }
        }
        return nullptr;
    }
};

class EventSink {
  public:
    using Listener = std::function<void(const Event&)>;
    void setListener(Listener l) { listener_ = std::move(l); }
    void emit(Event e) const {
        if (listener_) {
            listener_(e);
        }
    }
    void emit(std::string type,
              std::vector<std::pair<std::string, std::string>> fields = {}) const {
        emit(Event{std::move(type), std::move(fields)});
    }

  private:
    Listener listener_;
};

}  // namespace mx
