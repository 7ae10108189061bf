// Pictures in the browser build: PNG decoding and saving compiled in (the stb
// headers), so a picture is ready in the frame that asks for it, as on the desktop.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Backend.h"

namespace mx {

std::unique_ptr<ImageCodec> makeWebImageCodec();

// Writes the colour channels of `image` as a PNG file.
bool writePng(const Image& image, const std::string& path, std::string& error);

}  // namespace mx
