// TextureCache: decodes each content picture once and shares it. A missing or
// broken file is logged once and gives a visible placeholder of a fixed size.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Texture.h"

namespace mx {

class Files;
class ImageCodec;
class Log;

class TextureCache {
  public:
    static constexpr int kPlaceholderSize = 64;

    TextureCache(Files& files, ImageCodec& codec, Log& log);
    TexturePtr get(const std::string& file);
    // Adds a picture under a name (downloaded pictures).
    TexturePtr add(const std::string& name, Image image);
    void clear();
    size_t size() const { return textures_.size(); }

  private:
    // `reason` is "missing" for a file that is not there, else why it was refused.
    TexturePtr placeholder(const std::string& file, const std::string& reason);
    Files& files_;
    ImageCodec& codec_;
    Log& log_;
    std::map<std::string, TexturePtr> textures_;
};

}  // namespace mx
