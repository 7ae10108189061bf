/*
 * Carries the promoted app's picture from downloaded bytes to a PNG file, and from that file to a
 * texture. Both directions apply kPictureLimits, so the saved file is held to the same bounds as
 * the download.
 */
#include "game/promo/PromoPicture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/core/Director.h"
#include "engine/services/Files.h"

namespace molarix::promo {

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
    // The picture "a.png" is first written as "a.png.part" in the same folder; a failed save or
    // rename deletes the part file and leaves the old picture alone.
    const std::string part = path + ".part";
    if (!codec.savePng(*image, part, error)) {
        std::remove(part.c_str());
        return error;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        // The reason is built before the cleanup, because std::remove may overwrite errno.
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
    auto bytes = mx::readInputFile(path, kPictureLimits.maxBytes, error);
    if (!bytes) {
        return nullptr;
    }
    return mx::Director::get().textures().addDownloaded(path, std::move(*bytes), kPictureLimits,
                                                        error);
}

}  // namespace molarix::promo
