/*
 * Sends each line of text to the event sink and, depending on its level and the settings, to
 * standard error and a log file. The printf-style methods build their text first and, like line(),
 * end in write(), which picks the places; stdoutLine() bypasses it. setFile() decides whether
 * there is a file at all. logWarning() finds the current director's log for callers that hold
 * none, and is the way in from other threads.
 */
#include "engine/services/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Director.h"
#include "engine/services/Files.h"

namespace mx {

namespace {

// Formats twice: the first pass only measures, on a copy, because a va_list cannot be reused once
// read. For "%d" with 250 it returns 3, so the buffer gets 4 bytes to hold the closing zero. An
// empty result or a format error gives an empty string.
std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (needed <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

constexpr off_t kMaxFileBytes = 1 << 20;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Detail:
            return "detail";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            break;
    }
    return "error";
}

}  // namespace

Log::~Log() {
    if (file_) {
        std::fclose(file_);
    }
}

void Log::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    line(text);
}

void Log::warnf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    warn(text);
}

void Log::line(const std::string& text) {
    write(LogLevel::Debug, text);
}

std::string Log::oneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and turn into spaces.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return out;
}

void Log::write(LogLevel level, const std::string& text) {
    const std::string shown = oneLine(text);
    if (level == LogLevel::Debug) {
        events_.emit("log", {{"text", shown}});
    } else {
        events_.emit("log", {{"text", shown}, {"level", levelName(level)}});
    }
    const bool loud = level == LogLevel::Warning || level == LogLevel::Error;
    // quiet_ silences standard error alone; events and the file still get their lines.
    if (!quiet_ && (loud || verbose_)) {
        std::fprintf(stderr, "%s\n", shown.c_str());
    }
    if (file_ && level != LogLevel::Debug) {
        char stamp[32] = "";
        std::time_t now = std::time(nullptr);
        std::tm utc;
        if (gmtime_r(&now, &utc)) {
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        }
        std::fprintf(file_, "%s %s %s\n", stamp, levelName(level), shown.c_str());
        // Flushed after each line, so that a crash does not take buffered lines with it.
        std::fflush(file_);
    }
}

void Log::stdoutLine(const std::string& text) {
    events_.emit("log", {{"text", text}});
    std::FILE* out = stdoutToStderr_ ? stderr : stdout;
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

// The old file is closed first, so a failed call leaves no log file and an empty filePath().
bool Log::setFile(const std::string& path) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    filePath_.clear();
    if (path.empty()) {
        return true;
    }
    // An error here is not reported: a bare "game.log" has an empty parent, which is harmless, and
    // a folder that is really missing makes open() fail below.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // One earlier generation is kept; the log never grows without bound.
    struct stat old;
    // A file of exactly 1048576 bytes is still appended to; a larger one is renamed, replacing any
    // earlier ".1".
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size > kMaxFileBytes) {
        std::rename(path.c_str(), (path + ".1").c_str());
    }
    // Without blocking, and only into a regular file: a FIFO or device there is not ours.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    0644);
    std::string why;
    struct stat st;
    if (fd < 0) {
        why = std::strerror(errno);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (!(file_ = ::fdopen(fd, "a"))) {
        why = std::strerror(errno);
    }
    // Until fdopen() succeeds the descriptor must be closed here; afterwards fclose() closes it
    // along with the stream.
    if (!file_) {
        if (fd >= 0) {
            ::close(fd);
        }
        std::fprintf(stderr, "[log] cannot write the log file %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    filePath_ = path;
    return true;
}

std::string Log::defaultFile() {
    std::string folder = Files::userFolder("XDG_STATE_HOME", ".local/state");
    // An empty folder stays an empty path, which setFile() takes as no file, instead of becoming
    // "/molarix.log" in the root.
    return folder.empty() ? folder : folder + "/molarix.log";
}

void logWarning(const std::string& text) {
    if (Director* d = Director::current()) {
        if (!d->isGameThread()) {
            // Said on the game thread, in its next frame: the log is the game thread's.
            d->post([text] { logWarning(text); });
            return;
        }
        d->log().warn(text);
    } else {
        std::fprintf(stderr, "%s\n", Log::oneLine(text).c_str());
    }
}

}  // namespace mx
