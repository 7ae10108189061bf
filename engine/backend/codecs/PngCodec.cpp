// The picture codec on libspng: PNG only, recognised by its signature. The size the
// decoder will use is read from the picture's own header and checked against the
// limits before any pixel memory is allocated; pixels are decoded straight into the
// picture's buffer.
#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/backend/codecs/Codecs.h"

namespace mx {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct ContextDeleter {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// What other data looks like, so that a refusal says what the file was.
const char* otherFormat(const std::vector<uint8_t>& b) {
    auto starts = [&](const char* magic, size_t n) {
        return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
    };
    if (starts("GIF8", 4)) {
        return "GIF";
    }
    if (starts("\xff\xd8\xff", 3)) {
        return "JPEG";
    }
    if (starts("BM", 2)) {
        return "BMP";
    }
    // RIFF also holds other kinds of data, such as WAV, so the tag at byte 8 decides. The length
    // test comes first because that tag ends at byte 11.
    if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
        return "WebP";
    }
    return nullptr;
}

// Fills `error` whenever it returns false. openChecked uses it both on a header the decoder
// accepted and on one it refused for its size.
bool withinLimits(uint32_t w, uint32_t h, const ImageLimits& limits, std::string& error) {
    if (w == 0 || h == 0) {
        error = "picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }
    // Compared unsigned, so a header width of 3000000000 counts as too large rather than turning
    // negative.
    if (w > uint32_t(limits.maxWidth) || h > uint32_t(limits.maxHeight)) {
        error = "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " (limit " +
                std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight) + ")";
        return false;
    }
    return true;
}

// A decoder context over `bytes` whose header has been read and checked.
Context openChecked(const std::vector<uint8_t>& bytes, const ImageLimits& limits, spng_ihdr& ihdr,
                    std::string& error) {
    // The cheap tests come first, so oversized or foreign data never gets a decoder context.
    if (bytes.size() > limits.maxBytes) {
        error = "picture data too large: " + std::to_string(bytes.size()) + " bytes";
        return nullptr;
    }
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
        const char* other = otherFormat(bytes);
        error = other ? std::string("not a PNG picture (") + other + " data)"
                      : std::string("not a PNG picture");
        return nullptr;
    }
    Context ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "cannot start the PNG decoder";
        return nullptr;
    }
    // The decoder refuses on its own anything past these, whatever the caller checks.
    spng_set_image_limits(ctx.get(), uint32_t(limits.maxWidth), uint32_t(limits.maxHeight));
    spng_set_chunk_limits(ctx.get(), limits.maxBytes, limits.maxBytes);
    // The context reads from `bytes` without copying them, so the vector must stay alive and
    // unchanged for as long as the returned context is used.
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr); rc != 0) {
        if (rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT || rc == SPNG_EUSER_WIDTH ||
            rc == SPNG_EUSER_HEIGHT) {
            // The header's own numbers, for the log line.
            uint32_t w = 0, h = 0;
            // The height ends at byte 23, so 24 bytes are enough. With fewer, both numbers stay 0
            // and withinLimits reports a picture without pixels.
            if (bytes.size() >= 24) {
                auto be32 = [&](size_t at) {
                    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                           uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
                };
                w = be32(16);
                h = be32(20);
            }
            // When the numbers pass here although the decoder refused them, the decoder's own
            // reason is reported below.
            if (!withinLimits(w, h, limits, error)) {
                return nullptr;
            }
        }
        error = std::string("damaged PNG header: ") + spng_strerror(rc);
        return nullptr;
    }
    if (!withinLimits(ihdr.width, ihdr.height, limits, error)) {
        return nullptr;
    }
    return ctx;
}

// Keeps no state between calls: probe, decode and savePng each work on a context of their own.
// ThreadedDecoder can run decode of its one codec on several threads at once, so a mutable field
// added here would have to be guarded.
class PngCodec final : public ImageCodec {
  public:
    bool probe(const std::vector<uint8_t>& bytes, const ImageLimits& limits, int& width,
               int& height, std::string& error) override {
        spng_ihdr ihdr{};
        // The context is freed at the end of this condition; only the numbers already in `ihdr`
        // are needed.
        if (!openChecked(bytes, limits, ihdr, error)) {
            return false;
        }
        width = int(ihdr.width);
        height = int(ihdr.height);
        return true;
    }

    std::optional<Image> decode(const std::vector<uint8_t>& bytes, const ImageLimits& limits,
                                std::string& error) override {
        spng_ihdr ihdr{};
        Context ctx = openChecked(bytes, limits, ihdr, error);
        if (!ctx) {
            return std::nullopt;
        }
        size_t size = 0;
        // Asked for in the same format as the decode below, and the two must change together. At 4
        // bytes a pixel, 100 x 50 gives 20000 bytes.
        if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); rc != 0) {
            error = std::string("PNG decode failed: ") + spng_strerror(rc);
            return std::nullopt;
        }
        Image image;
        image.width = int(ihdr.width);
        image.height = int(ihdr.height);
        image.rgba.resize(size);
        // SPNG_DECODE_TRNS turns a tRNS chunk into alpha. Without it such pixels would come out
        // opaque, and the flag set below would be wrong.
        if (int rc = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8,
                                       SPNG_DECODE_TRNS);
            rc != 0) {
            error = std::string("PNG decode failed: ") + spng_strerror(rc);
            return std::nullopt;
        }
        image.opaque = true;
        // Alpha is the last byte of each pixel, so i runs 3, 7, 11; the loop ends at the first
        // value other than 255.
        for (size_t i = 3; i < size && image.opaque; i += 4) {
            image.opaque = image.rgba[i] == 255;
        }
        return image;
    }

    // Colour only: the alpha channel is dropped. The file is written beside its final
    // name and renamed into place, so a failed write never leaves a cut picture.
    bool savePng(const Image& image, const std::string& path, std::string& error) override {
        // The cast makes the whole product size_t, so a large picture does not overflow int. A
        // buffer shorter than 4 bytes a pixel is refused because the copy loop reads it unchecked.
        if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) {
            error = "cannot save an empty picture";
            return false;
        }
        std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
        for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
            // Pixel 5 moves from bytes 20 to 22 of the source to bytes 15 to 17.
            std::memcpy(&rgb[3 * i], &image.rgba[4 * i], 3);
        }
        Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!ctx) {
            error = "cannot start the PNG encoder";
            return false;
        }
        // Has to be set before encoding starts; the output then gathers in memory until
        // spng_get_png_buffer fetches it.
        spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr{};
        ihdr.width = uint32_t(image.width);
        ihdr.height = uint32_t(image.height);
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        int rc = spng_set_ihdr(ctx.get(), &ihdr);
        if (rc == 0) {
            rc = spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
        }
        size_t length = 0;
        // `rc` holds the failure of an earlier step or the one this call sets, so the message
        // below fits either.
        void* encoded = rc == 0 ? spng_get_png_buffer(ctx.get(), &length, &rc) : nullptr;
        if (encoded == nullptr) {
            error = std::string("PNG encode failed: ") + spng_strerror(rc);
            return false;
        }
        // The buffer now belongs to this method rather than to the context, and is freed once
        // writeWhole has returned.
        std::unique_ptr<void, decltype(&std::free)> owned(encoded, &std::free);
        return writeWhole(path, encoded, length, error);
    }

  private:
    // `path` itself is touched only by the rename, so an older picture there survives a failed
    // write. The partial file sits in the same folder, which keeps the rename within one file
    // system.
    static bool writeWhole(const std::string& path, const void* data, size_t length,
                           std::string& error) {
        const std::string partial = path + ".part";
        std::FILE* f = std::fopen(partial.c_str(), "wb");
        if (f == nullptr) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        bool ok = std::fwrite(data, 1, length, f) == length;
        // The flush stands before `ok` so that it runs even after a short write. Buffered bytes
        // may meet a full disk only here.
        ok = std::fflush(f) == 0 && ok;
        // Saved now because fclose may overwrite errno.
        const int writeErrno = errno;
        ok = std::fclose(f) == 0 && ok;
        if (!ok || std::rename(partial.c_str(), path.c_str()) != 0) {
            // `ok` still true means that the rename failed, so errno holds its reason; otherwise
            // the saved value is used.
            error = "cannot write " + path + ": " + std::strerror(ok ? errno : writeErrno);
            std::remove(partial.c_str());
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<ImageCodec> makePngCodec() {
    return std::make_unique<PngCodec>();
}

}  // namespace mx
