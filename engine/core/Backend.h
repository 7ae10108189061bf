// The narrow interfaces a backend implements: drawing a frame, playing sound,
// decoding pictures and rasterising text. The core depends on these only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RenderList.h"
#include "engine/core/Texture.h"

namespace mx {

// Where a renderer gets the pixels of a picture whose pixels are not in yet (the
// texture cache decodes pictures ahead of need and frees its copy once uploaded).
class PixelSource {
  public:
    virtual ~PixelSource() = default;
    // The pixels of `texture`, decoded now if they are not in (a placeholder's on failure).
    virtual const Image& pixelsNow(const Texture& texture) = 0;
    // The renderer keeps its own copy of `texture` from now on.
    virtual void uploaded(const Texture& texture) = 0;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Draws one frame's quads.
    virtual void present(const RenderList& frame) = 0;
    // Draws the frame offscreen and writes it as a PNG; false with `error` on failure.
    virtual bool screenshot(const RenderList& frame, const std::string& path,
                            std::string& error) = 0;
    // Whether drawing needs pixels at all (a renderer that draws nothing does not).
    virtual bool drawsPixels() const { return true; }
    // Uploads a picture ahead of the frame that first shows it, a band of its rows at
    // a time: spends at most `budget` bytes of it (at least one row) and takes them off;
    // true once the whole picture is uploaded.
    virtual bool preload(const TexturePtr& texture, size_t& budget) {
        (void)texture;
        budget = 0;
        return true;
    }
    virtual void setPixelSource(PixelSource* source) { pixels_ = source; }

  protected:
    PixelSource* pixels_ = nullptr;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // `path` is the full path of a content file.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    // Returns an id for the playing effect (0 when it could not play).
    virtual unsigned playEffect(const std::string& path, bool loop) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1
};

struct ImageLimits {
    int maxWidth = 4096;
    int maxHeight = 4096;
    size_t maxBytes = 32u << 20;
};

class ImageCodec {
  public:
    virtual ~ImageCodec() = default;
    // The width and height the decoder will use, from the picture's header and checked
    // against the limits, without decoding; false with `error` otherwise.
    virtual bool probe(const std::vector<uint8_t>& bytes, const ImageLimits& limits, int& width,
                       int& height, std::string& error) = 0;
    // Decodes PNG bytes (recognised by their signature); nullopt with `error` when the
    // data is not a PNG picture or exceeds the limits (checked before any allocation).
    // Safe to call from several threads at once.
    virtual std::optional<Image> decode(const std::vector<uint8_t>& bytes,
                                        const ImageLimits& limits, std::string& error) = 0;
    // Writes the colour channels as PNG.
    virtual bool savePng(const Image& image, const std::string& path, std::string& error) = 0;
};

struct DecodeJob {
    uint64_t ticket = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    ImageLimits limits;
};

struct DecodeResult {
    uint64_t ticket = 0;
    std::optional<Image> image;  // none: `error` says why
    std::string error;
};

// Decodes pictures away from the game thread. A backend with threads decodes on
// workers; one without decodes on the game thread when it is polled or asked. Only
// `finish` may wait, for a picture a frame needs at once that a worker is decoding.
class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;
    virtual void start(DecodeJob job) = 0;
    // One finished picture, if any; never waits.
    virtual bool poll(DecodeResult& out) = 0;
    // The picture of `ticket` now, decoded on the calling thread unless a worker has it.
    virtual DecodeResult finish(uint64_t ticket) = 0;
    // Forgets a picture nobody needs any more.
    virtual void cancel(uint64_t ticket) = 0;
    // Frees pixels nobody needs any more; a large picture's memory goes back to the
    // system, which a worker can wait for instead of the game thread.
    virtual void release(std::vector<uint8_t> pixels) { (void)pixels; }
};

// Whether the byte at `at` of UTF-8 `text` continues the character before it.
inline bool continuesCharacter(const std::string& text, size_t at) {
    return at < text.size() && (uint8_t(text[at]) & 0xc0) == 0x80;
}

struct TextStyle {
    std::string fontName;  // "bold" for the bold face, anything else the default face
    float size = 12;
    Size box;       // zero: one block as large as the text
    int align = 0;  // 0 left, 1 centre, 2 right
    bool operator==(const TextStyle&) const = default;
};

class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    // White text on transparent, the size of the box (or of the text when there is no box).
    // A box of zero height keeps the picture as tall as the text.
    virtual Image render(const std::string& text, const TextStyle& style) = 0;
    // For one line of text without a box: the width of the picture render() makes of
    // its first 1, 2, ... bytes, one entry per byte (a byte inside a character repeats
    // the width of the characters before it). A rasteriser that can measure without
    // drawing does so; this one draws every part.
    virtual std::vector<int> prefixWidths(const std::string& line, const TextStyle& style) {
        TextStyle unboxed = style;
        unboxed.box = {};
        std::vector<int> widths(line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            widths[i] = continuesCharacter(line, i + 1)
                            ? (i > 0 ? widths[i - 1] : 0)
                            : render(line.substr(0, i + 1), unboxed).width;
        }
        return widths;
    }
};

}  // namespace mx
