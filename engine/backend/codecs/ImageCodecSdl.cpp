// The picture codec on SDL_image: the header is checked against the limits first,
// then the picture is decoded from memory and converted to RGBA rows.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/codecs/ImageHeader.h"

namespace mx {

namespace {

// Lets each early return below release its surfaces without a call of its own.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Used on the header's size and again on the decoded surface. A side exactly at its limit passes;
// on failure the reason goes into error.
bool withinLimits(int w, int h, const ImageLimits& limits, std::string& error) {
    if (w <= 0 || h <= 0) {
        error = "picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }
    if (w > limits.maxWidth || h > limits.maxHeight) {
        error = "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " (limit " +
                std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + ")";
        return false;
    }
    return true;
}

// Moves pictures between Image, whose RGBA rows lie end to end, and SDL surfaces, whose rows may
// carry padding.
class SdlImageCodec final : public ImageCodec {
  public:
    // The checks run from cheapest to dearest: byte count, header, stated size, and only then the
    // decoder. Each failure returns nullopt with a text in error.
    std::optional<Image> decode(const std::vector<uint8_t>& bytes, const ImageLimits& limits,
                                std::string& error) override {
        if (bytes.size() > limits.maxBytes) {
            error = "picture data too large: " + std::to_string(bytes.size()) + " bytes";
            return std::nullopt;
        }
        ImageHeader header;
        if (!readImageHeader(bytes.data(), bytes.size(), header)) {
            error = "not a picture (unknown or damaged header)";
            return std::nullopt;
        }
        if (!withinLimits(header.width, header.height, limits, error)) {
            return std::nullopt;
        }
        // SDL reads straight from bytes without copying them, so the vector has to stay alive
        // until the load is done. The 1 passed to IMG_Load_RW makes it close rw, whether or not
        // decoding succeeds.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        SurfacePtr loaded(rw ? IMG_Load_RW(rw, 1) : nullptr);
        if (!loaded) {
            error = std::string(header.format) + " decode failed: " + IMG_GetError();
            return std::nullopt;
        }
        // The header can lie (a JPEG may state its height later); check what came out.
        if (!withinLimits(loaded->w, loaded->h, limits, error)) {
            return std::nullopt;
        }
        // Brings whatever pixel format the decoder chose to one layout. RGBA32 means the bytes R,
        // G, B, A in memory order on any machine, which is what Image holds.
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!rgba) {
            error = std::string("pixel conversion failed: ") + SDL_GetError();
            return std::nullopt;
        }
        Image image;
        image.width = rgba->w;
        image.height = rgba->h;
        // The cast comes first so that the product is worked out in size_t rather than int.
        image.rgba.resize(size_t(image.width) * image.height * 4);
        const size_t row = size_t(image.width) * 4;
        SDL_LockSurface(rgba.get());
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int y = 0; y < image.height; ++y) {
            // Copied row by row because pitch, the surface's distance between rows, can exceed
            // width * 4; one big copy would then carry padding into the picture and skew it.
            std::memcpy(image.rgba.data() + row * y, src + size_t(rgba->pitch) * y, row);
        }
        SDL_UnlockSurface(rgba.get());
        return image;
    }

    // Colour only: the alpha channel is dropped.
    bool savePng(const Image& image, const std::string& path, std::string& error) override {
        // The loops below read width * height * 4 bytes, so a shorter buffer is refused here.
        // Extra bytes at the end are ignored.
        if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) {
            error = "cannot save an empty picture";
            return false;
        }
        SurfacePtr rgb(SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 24,
                                                      SDL_PIXELFORMAT_RGB24));
        if (!rgb) {
            error = std::string("cannot make a surface: ") + SDL_GetError();
            return false;
        }
        SDL_LockSurface(rgb.get());
        auto* dst = static_cast<uint8_t*>(rgb->pixels);
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* in = image.rgba.data() + size_t(image.width) * 4 * y;
            // Rows are found through pitch: 5 pixels take 15 bytes, but SDL may pad the row to 16.
            uint8_t* out = dst + size_t(rgb->pitch) * y;
            for (int x = 0; x < image.width; ++x) {
                // Four bytes in, three out: pixel 2 reads bytes 8 to 10 and writes 6 to 8, passing
                // over its alpha at 11.
                out[3 * x] = in[4 * x];
                out[3 * x + 1] = in[4 * x + 1];
                out[3 * x + 2] = in[4 * x + 2];
            }
        }
        SDL_UnlockSurface(rgb.get());
        if (IMG_SavePNG(rgb.get(), path.c_str()) != 0) {
            error = "cannot write " + path + ": " + IMG_GetError();
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<ImageCodec> makeSdlImageCodec() {
    return std::make_unique<SdlImageCodec>();
}

}  // namespace mx
