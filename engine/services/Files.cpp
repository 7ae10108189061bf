/*
 * Turns names into paths inside two folders and reads files under a size bound. A named read first
 * gets its path from contentPath or writablePath, empty when the name is rejected, then passes
 * through readNamed and readInputFile to openInputFile, which judges the opened descriptor.
 * InputFile owns that descriptor, so early returns close it. Failures come back as empty results,
 * with a reason in the error text where a read is involved. The static functions choose default
 * folders from the program's location and the environment.
 */
#include "engine/services/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace mx {

namespace {

// A relative name that stays inside its folder: not absolute, no ".." segment.
bool isSafeName(const std::string& name) {
    // A NUL would end the path early at c_str(), so the file opened would not be the one named
    // here. An empty name would stand for the folder itself.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        // Only a whole segment counts: "a/../b" is refused at its second segment, while "a/..b"
        // passes.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string withSlash(std::string dir) {
    // Empty stays empty: a slash added here would turn an unset folder into the file system root.
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

}  // namespace

InputFile& InputFile::operator=(InputFile&& o) noexcept {
    // Without this test a self-move would close the descriptor and then mark it as gone.
    if (this != &o) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = o.fd;
        size = o.size;
        // The source lets go, or both destructors would close the same descriptor.
        o.fd = -1;
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd >= 0) {
        ::close(fd);
    }
}

int InputFile::release() {
    int out = fd;
    // The destructor now has nothing to close; closing is the caller's job from here on.
    fd = -1;
    return out;
}

InputFile openInputFile(const std::string& path, uint64_t maxBytes, std::string& error) {
    InputFile file;
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Audio::resolve compares with this exact word to tell a missing sound from a refused one.
        error = errno == ENOENT ? "missing" : std::strerror(errno);
        return file;
    }
    // Ownership is taken before the checks, so each failing return below closes the descriptor as
    // `file` goes out of scope.
    file.fd = fd;
    struct stat st;
    // Asking the descriptor and not the path means the file checked is the file read, even if the
    // path is replaced in between.
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return InputFile();
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISFIFO(st.st_mode)                         ? "not a regular file (a FIFO)"
                : S_ISDIR(st.st_mode)                        ? "not a regular file (a folder)"
                : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "not a regular file (a device)"
                                                             : "not a regular file";
        return InputFile();
    }
    // A size equal to the bound passes: with kEffectBytes, 1048576 bytes are accepted and 1048577
    // refused.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        error = "too large (" + std::to_string(st.st_size) + " bytes, at most " +
                std::to_string(maxBytes) + ")";
        return InputFile();
    }
    // Reads of a regular file never block; clearing the flag keeps libraries that
    // take the descriptor from seeing EAGAIN on odd file systems.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file.size = uint64_t(st.st_size);
    return file;
}

std::optional<std::vector<uint8_t>> readInputFile(const std::string& path, uint64_t maxBytes,
                                                  std::string& error) {
    InputFile file = openInputFile(path, maxBytes, error);
    if (!file) {
        return std::nullopt;
    }
    // The size has passed the bound by now, which also limits this allocation.
    std::vector<uint8_t> bytes(size_t(file.size));
    size_t done = 0;
    // The file may change while it is read: never more than its size at opening.
    while (done < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before any byte was read; this is no failure, so the read is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::string("read failed: ") + std::strerror(errno);
            return std::nullopt;
        }
        // The file ended sooner than its opening size promised. What was read still counts as a
        // success.
        if (n == 0) {
            break;
        }
        done += size_t(n);
    }
    // Drops the zero-filled tail after a short read: 1000 bytes at opening but only 600 read gives
    // 600.
    bytes.resize(done);
    return bytes;
}

Files::Files(std::string contentDir, std::string writableDir)
    : contentDir_(std::move(contentDir)), writableDir_(withSlash(std::move(writableDir))) {
}

std::string Files::contentPath(const std::string& name) const {
    if (!isSafeName(name)) {
        return {};
    }
    // Without a content folder, names are relative to the working directory.
    if (contentDir_.empty()) {
        return name;
    }
    return withSlash(contentDir_) + name;
}

bool Files::contentExists(const std::string& name) const {
    std::string path = contentPath(name);
    std::error_code ec;
    // The error_code overload makes a failed lookup answer false instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A bounded read of a path from contentPath() or writablePath() (empty: an unsafe name).
static std::optional<std::vector<uint8_t>> readNamed(const std::string& path, const char* folder,
                                                     uint64_t maxBytes, std::string* error) {
    std::string why;
    auto bytes = path.empty() ? std::nullopt : readInputFile(path, maxBytes, why);
    if (path.empty()) {
        why = std::string("a name that leaves the ") + folder + " folder";
    }
    // Written on success too, as empty text, so a message from an earlier call does not linger.
    if (error) {
        *error = why;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> Files::readContent(const std::string& name, uint64_t maxBytes,
                                                       std::string* error) const {
    return readNamed(contentPath(name), "content", maxBytes, error);
}

std::optional<std::string> Files::readContentText(const std::string& name, uint64_t maxBytes,
                                                  std::string* error) const {
    auto bytes = readContent(name, maxBytes, error);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are copied unchanged, with no check of their encoding.
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<uint8_t>> Files::readWritable(const std::string& name, uint64_t maxBytes,
                                                        std::string* error) const {
    return readNamed(writablePath(name), "writable", maxBytes, error);
}

std::string Files::writablePath(const std::string& name) const {
    // Unlike contentPath, an unset folder yields no path at all, so nothing lands in the working
    // directory.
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
    // create_directories also returns false when the folder already exists, so the folder itself
    // is asked.
    return std::filesystem::is_directory(writableDir_, ec);
}

std::string Files::defaultContentDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        return "content";
    }
    return contentDirBeside(exe);
}

std::string Files::contentDirBeside(const std::filesystem::path& program) {
    // A build keeps the content next to the program; an installed tree (bin/ beside
    // share/) keeps it in share/molarix.
    const std::filesystem::path dir = program.parent_path();
    const std::filesystem::path candidates[] = {dir / "content", dir / ".." / "share" / "molarix"};
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) {
            // Normalizing folds the "..": a program in /opt/x/bin gives /opt/x/share/molarix.
            return candidate.lexically_normal().string();
        }
    }
    // Neither folder exists; the caller still gets a path, but not one that can be read from.
    return (dir / "content").string();
}

std::string Files::defaultWritableDir() {
    return userFolder("XDG_DATA_HOME", ".local/share");
}

std::string Files::userFolder(const char* variable, const char* underHome) {
    // Relative values of the XDG variables are invalid and ignored.
    const char* xdg = std::getenv(variable);
    // An empty variable fails this test too, because its first character is the terminator.
    if (xdg && xdg[0] == '/') {
        return std::string(xdg) + "/molarix";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') {
        return std::string(home) + "/" + underHome + "/molarix";
    }
    // As a writable folder, this empty text makes writablePath and ensureWritableDir refuse.
    return {};
}

}  // namespace mx
