// Text in the browser build: the content's DejaVu faces rasterised by stb_truetype,
// wrapped to the box at spaces and aligned per line, white on transparent.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Backend.h"

namespace mx {

std::unique_ptr<TextRasterizer> makeWebTextRasterizer(std::string fontDir);

}  // namespace mx
