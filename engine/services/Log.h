// Log: the game's log lines. Debug lines go to the event sink (and to standard
// error when verbose); warnings and errors go to the event sink, to standard error
// in every mode, and to the log file when one is set, one line each.
#pragma once

#include <cstdio>
#include <string>

#include "engine/core/Events.h"

namespace mx {

// Debug: events (standard error when verbose). Detail: events and the log file
// (standard error when verbose). Warning and Error: everywhere.
enum class LogLevel { Debug, Detail, Warning, Error };

class Log {
  public:
    explicit Log(const EventSink& events) : events_(events) {}
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // A debug line ("log" event; standard error only when verbose).
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void line(const std::string& text);
    // Worth keeping in the log file, too much for the terminal unless verbose.
    void detail(const std::string& text) { write(LogLevel::Detail, text); }
    // Something went wrong that a player, parent or developer should hear of.
    void warn(const std::string& text) { write(LogLevel::Warning, text); }
    void warnf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void error(const std::string& text) { write(LogLevel::Error, text); }
    void write(LogLevel level, const std::string& text);

    // A line the game writes to standard output (standard error in driver mode).
    void stdoutLine(const std::string& text);
    void setStdoutToStderr(bool on) { stdoutToStderr_ = on; }
    void setVerbose(bool on) { verbose_ = on; }
    void setQuiet(bool on) { quiet_ = on; }  // tests: events only
    // Appends warnings and errors to this file (its folder is created); false and a
    // warning on standard error when it cannot be opened.
    bool setFile(const std::string& path);
    const std::string& filePath() const { return filePath_; }

    // The default log file: $XDG_STATE_HOME/molarix/molarix.log (or
    // ~/.local/state/molarix/molarix.log); empty without either.
    static std::string defaultFile();
    // Control characters become spaces, so that a line stays one line.
    static std::string oneLine(const std::string& text);

  private:
    const EventSink& events_;
    std::FILE* file_ = nullptr;
    std::string filePath_;
    bool stdoutToStderr_ = false;
    bool verbose_ = true;
    bool quiet_ = false;
};

// A warning from code that has no log at hand (backends): the installed director's
// log, or standard error before there is one.
void logWarning(const std::string& text);

}  // namespace mx
