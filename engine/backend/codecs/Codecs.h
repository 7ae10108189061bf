// Codecs: picture decoding (SDL_image) and text rasterising (SDL_ttf). Neither needs
// a window or SDL's video subsystem, so the SDL and the headless backends share them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Backend.h"

namespace mx {

// PNG, JPEG, GIF, BMP and WebP; the size limits are checked on the file's header
// before the picture is decoded.
std::unique_ptr<ImageCodec> makeSdlImageCodec();

// DejaVuSans.ttf and DejaVuSans-Bold.ttf from `fontDir` (the content folder), else
// from the system's DejaVu folder; without either, text renders as empty pictures.
std::unique_ptr<TextRasterizer> makeTtfTextRasterizer(std::string fontDir);

}  // namespace mx
