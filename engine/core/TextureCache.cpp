#include "engine/core/TextureCache.h"

#include <string>

#include "engine/core/Backend.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace mx {

namespace {

TexturePtr makeTexture(const std::string& name, Image image, bool placeholder) {
    auto t = std::make_shared<Texture>();
    t->id = Texture::nextId();
    t->name = name;
    t->image = std::move(image);
    t->placeholder = placeholder;
    return t;
}

// A magenta and white checker board, loud enough to be noticed on any screen.
Image checkerImage() {
    constexpr int kSize = TextureCache::kPlaceholderSize;
    constexpr int kCell = 8;
    Image img;
    img.width = kSize;
    img.height = kSize;
    img.rgba.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = 255;
            p[1] = magenta ? 0 : 255;
            p[2] = 255;
            p[3] = 255;
        }
    }
    return img;
}

}  // namespace

TextureCache::TextureCache(Files& files, ImageCodec& codec, Log& log)
    : files_(files), codec_(codec), log_(log) {
}

TexturePtr TextureCache::get(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) {
        return it->second;
    }
    std::string error;
    auto bytes = files_.readContent(file, limits::kPictureBytes, &error);
    if (!bytes) {
        return placeholder(file, error);
    }
    auto image = codec_.decode(*bytes, ImageLimits{}, error);
    if (!image || image->empty()) {
        return placeholder(file, error.empty() ? "not a picture" : error);
    }
    TexturePtr tex = makeTexture(file, std::move(*image), false);
    textures_[file] = tex;
    return tex;
}

TexturePtr TextureCache::add(const std::string& name, Image image) {
    if (image.empty()) {
        return placeholder(name, "an empty picture");
    }
    TexturePtr tex = makeTexture(name, std::move(image), false);
    textures_[name] = tex;
    return tex;
}

void TextureCache::clear() {
    textures_.clear();
}

TexturePtr TextureCache::placeholder(const std::string& file, const std::string& reason) {
    // Cached under the file's name, so the line is written once per name.
    log_.warn(reason == "missing" ? "[content] missing picture: " + file
                                  : "[content] picture refused: " + file + " (" + reason + ")");
    TexturePtr tex = makeTexture(file, checkerImage(), true);
    textures_[file] = tex;
    return tex;
}

}  // namespace mx
