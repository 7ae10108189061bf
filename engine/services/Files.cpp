#include "engine/services/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace mx {

namespace {

// A relative name that stays inside its folder: not absolute, no ".." segment.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

}  // namespace

Files::Files(std::string contentDir, std::string writableDir)
    : contentDir_(std::move(contentDir)), writableDir_(withSlash(std::move(writableDir))) {
}

std::string Files::contentPath(const std::string& name) const {
    if (!isSafeName(name)) {
        return {};
    }
    if (contentDir_.empty()) {
        return name;
    }
    return withSlash(contentDir_) + name;
}

bool Files::contentExists(const std::string& name) const {
    std::string path = contentPath(name);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::optional<std::vector<uint8_t>> Files::readContent(const std::string& name) const {
    std::string path = contentPath(name);
    if (path.empty()) {
        return std::nullopt;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> Files::readContentText(const std::string& name) const {
    auto bytes = readContent(name);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

std::string Files::writablePath(const std::string& name) const {
    if (writableDir_.empty() || !isSafeName(name)) {
        return {};
    }
    return writableDir_ + name;
}

bool Files::ensureWritableDir() const {
    if (writableDir_.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(writableDir_, ec);
    return std::filesystem::is_directory(writableDir_, ec);
}

std::string Files::defaultContentDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return "content";
    }
    return (exe.parent_path() / "content").string();
}

std::string Files::defaultWritableDir() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return std::string(xdg) + "/molarix";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') {
        return std::string(home) + "/.local/share/molarix";
    }
    return {};
}

}  // namespace mx
