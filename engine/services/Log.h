// Log: printf-style debug lines to standard error, also handed to the event sink.
#pragma once

#include <string>

#include "engine/core/Events.h"

namespace mx {

class Log {
  public:
    explicit Log(const EventSink& events) : events_(events) {}
    // A debug line ("log" event, and standard error).
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void line(const std::string& text);
    // A line the game writes to standard output (standard error in driver mode).
    void stdoutLine(const std::string& text);
    void setStdoutToStderr(bool on) { stdoutToStderr_ = on; }
    void setQuiet(bool on) { quiet_ = on; }  // tests: events only

  private:
    const EventSink& events_;
    bool stdoutToStderr_ = false;
    bool quiet_ = false;
};

}  // namespace mx
