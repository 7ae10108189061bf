// PromoPicture: the promoted app's downloaded picture. A download is outside input:
// bounded in bytes and in pixel size before it is decoded in full, and saved as a
// colour-only PNG in the writable folder only when it decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Texture.h"

namespace molarix::promo {

inline constexpr mx::ImageLimits kPictureLimits{4096, 4096, size_t(16) << 20};

// Decodes `bytes` and writes them to `path` (through a temporary file, so a reader
// never sees half a picture). Returns the reason when nothing was written, else "".
// Safe on any thread: it touches only the codec and the file.
std::string savePicture(mx::ImageCodec& codec, const std::vector<uint8_t>& bytes,
                        const std::string& path);

// The saved picture at `path` as a texture (replacing an older one of that path), or
// null with the reason when it is missing or not a picture.
mx::TexturePtr loadPicture(const std::string& path, std::string& error);

}  // namespace molarix::promo
