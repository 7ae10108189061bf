// Codecs: picture decoding (libspng), decoding on worker threads, and text
// rasterising (SDL_ttf). None needs a window or SDL's video subsystem, so the SDL and
// the headless backends share them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/OwnPages.h"

namespace mx {

// PNG only, recognised by its signature; the size limits are checked on the header
// the decoder itself reads, before any pixel memory is allocated.
std::unique_ptr<ImageCodec> makePngCodec();

// Decodes on `threads` worker threads (0: one fewer than the machine's cores, at
// most 4), each picture with its own call of `codec`.
std::unique_ptr<PictureDecoder> makeThreadedDecoder(std::unique_ptr<ImageCodec> codec,
                                                    unsigned threads = 0);

// DejaVuSans.ttf and DejaVuSans-Bold.ttf from `fontDir` (the content folder), else
// from the system's DejaVu folder; without either, text renders as empty pictures.
std::unique_ptr<TextRasterizer> makeTtfTextRasterizer(std::string fontDir);
// Loads SDL_ttf now (it is otherwise loaded at the first text): for a thread of the
// host's own once the first frame is shown.
void preloadTextLibrary();

}  // namespace mx
