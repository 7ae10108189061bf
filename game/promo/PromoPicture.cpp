#include "game/promo/PromoPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/core/Director.h"

namespace molarix::promo {
namespace {

// Reads a regular file of at most `limit` bytes; never blocks on a FIFO or a device.
std::optional<std::vector<uint8_t>> readBounded(const std::string& path, size_t limit,
                                                std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::vector<uint8_t>> out;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
    } else if (size_t(st.st_size) > limit) {
        error = path + " is too large (" + std::to_string(st.st_size) + " bytes)";
    } else {
        std::vector<uint8_t> bytes(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += size_t(n);
        }
        bytes.resize(got);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace

std::string savePicture(mx::ImageCodec& codec, const std::vector<uint8_t>& bytes,
                        const std::string& path) {
    if (path.empty()) {
        return "no writable folder";
    }
    std::string error;
    std::optional<mx::Image> image = codec.decode(bytes, kPictureLimits, error);
    if (!image || image->empty()) {
        return "not a usable picture: " + (error.empty() ? std::string("empty") : error);
    }
    const std::string part = path + ".part";
    if (!codec.savePng(*image, part, error)) {
        std::remove(part.c_str());
        return error;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::string reason = "cannot rename " + part + ": " + std::strerror(errno);
        std::remove(part.c_str());
        return reason;
    }
    return {};
}

mx::TexturePtr loadPicture(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no picture saved yet";
        return nullptr;
    }
    auto bytes = readBounded(path, kPictureLimits.maxBytes, error);
    if (!bytes) {
        return nullptr;
    }
    mx::Director& director = mx::Director::get();
    std::optional<mx::Image> image = director.images().decode(*bytes, kPictureLimits, error);
    if (!image || image->empty()) {
        return nullptr;
    }
    return director.textures().add(path, std::move(*image));
}

}  // namespace molarix::promo
