/*
 * Turns PNG bytes into RGBA pictures and writes pictures back as PNG, with the stb implementation
 * compiled into this one source. Probing and decoding share one header check, which tests byte
 * count, signature and dimensions in that order before any pixel is decoded. Failures come back as
 * a false or empty result with the reason in `error`. The codec's save and the renderer's
 * screenshots go through the same writer, which drops alpha.
 */
#include "engine/backend/web/WebImageCodec.h"

#include <cstring>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace mx {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

class WebImageCodec final : public ImageCodec {
  public:
    bool probe(const std::vector<uint8_t>& bytes, const ImageLimits& limits, int& width,
               int& height, std::string& error) override {
        return header(bytes, limits, width, height, error);
    }

    std::optional<Image> decode(const std::vector<uint8_t>& bytes, const ImageLimits& limits,
                                std::string& error) override {
        int w = 0, h = 0;
        if (!header(bytes, limits, w, h, error)) {
            return std::nullopt;
        }
        int channels = 0;
        // The final 4 makes stb deliver RGBA whatever the file holds; `channels` receives the
        // file's own count and is not used.
        stbi_uc* pixels =
            stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
        if (pixels == nullptr) {
            error = stbi_failure_reason();
            return std::nullopt;
        }
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.assign(pixels, pixels + size_t(w) * h * 4);
        stbi_image_free(pixels);
        image.opaque = true;
        // Looks at the alpha bytes (3, 7, 11 and so on) and stops at the first one below 255.
        for (size_t i = 3; i < image.rgba.size() && image.opaque; i += 4) {
            image.opaque = image.rgba[i] == 255;
        }
        return image;
    }

    bool savePng(const Image& image, const std::string& path, std::string& error) override {
        return writePng(image, path, error);
    }

  private:
    // The size the decoder will use, from the PNG header, within the limits.
    static bool header(const std::vector<uint8_t>& bytes, const ImageLimits& limits, int& w, int& h,
                       std::string& error) {
        if (bytes.size() > limits.maxBytes) {
            error = "larger than " + std::to_string(limits.maxBytes) + " bytes";
            return false;
        }
        // The length is tested first, so that memcmp does not read past the end of a shorter
        // input.
        if (bytes.size() < sizeof kPngSignature ||
            std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
            error = "not a PNG picture";
            return false;
        }
        int channels = 0;
        if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
            error = stbi_failure_reason();
            return false;
        }
        // With limits of 2048 x 2048, a header saying 4096 x 16 is refused here, before stb
        // allocates its pixels.
        if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
            error = "picture of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels is beyond " + std::to_string(limits.maxWidth) + " x " +
                    std::to_string(limits.maxHeight);
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<ImageCodec> makeWebImageCodec() {
    return std::make_unique<WebImageCodec>();
}

bool writePng(const Image& image, const std::string& path, std::string& error) {
    // A picture can have a size but no pixels: 10 x 10 needs 400 bytes in `rgba`, and fewer are
    // refused before the copy loop reads them.
    if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) {
        error = "no picture to save";
        return false;
    }
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
        std::memcpy(&rgb[i * 3], &image.rgba[i * 4], 3);
    }
    // The last argument is the length of a row in bytes, three per pixel with no padding, matching
    // how `rgb` was packed.
    if (!stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace mx
