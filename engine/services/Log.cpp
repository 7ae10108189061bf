#include "engine/services/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace mx {

void Log::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
        text.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    line(text);
}

void Log::line(const std::string& text) {
    events_.emit("log", {{"text", text}});
    if (!quiet_) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void Log::stdoutLine(const std::string& text) {
    events_.emit("log", {{"text", text}});
    std::FILE* out = stdoutToStderr_ ? stderr : stdout;
    std::fprintf(out, "%s\n", text.c_str());
    std::fflush(out);
}

}  // namespace mx
