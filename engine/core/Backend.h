// The narrow interfaces a backend implements: drawing a frame, playing sound,
// decoding pictures and rasterising text. The core depends on these only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/RenderList.h"
#include "engine/core/Texture.h"

namespace mx {

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Draws one frame's quads.
    virtual void present(const RenderList& frame) = 0;
    // Draws the frame offscreen and writes it as a PNG; false with `error` on failure.
    virtual bool screenshot(const RenderList& frame, const std::string& path,
                            std::string& error) = 0;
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
    // Decodes PNG/JPEG/... bytes (format from the data); nullopt with `error` when the
    // data is not a picture or exceeds the limits (checked before a full decode).
    virtual std::optional<Image> decode(const std::vector<uint8_t>& bytes,
                                        const ImageLimits& limits, std::string& error) = 0;
    // Writes the colour channels as PNG.
    virtual bool savePng(const Image& image, const std::string& path, std::string& error) = 0;
};

struct TextStyle {
    std::string fontName;  // "bold" for the bold face, anything else the default face
    float size = 12;
    Size box;       // zero: one block as large as the text
    int align = 0;  // 0 left, 1 centre, 2 right
};

class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    // White text on transparent, the size of the box (or of the text when there is no box).
    virtual Image render(const std::string& text, const TextStyle& style) = 0;
};

}  // namespace mx
