// The browser's renderer: draws a frame's quads through WebGL on the page's canvas,
// one draw call per run of quads that share a texture and a blend mode, opaque pictures
// without blending; a frame that would draw what the canvas shows is not drawn again.
// The surface keeps its own shape inside the canvas, centred, with plain bars around it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Backend.h"

namespace mx {

class WebRenderer final : public Renderer {
  public:
    // A renderer on the canvas that `selector` names ("#canvas"); null with `error`
    // when the browser gives no WebGL context.
    static std::unique_ptr<WebRenderer> create(const std::string& selector, std::string& error);
    ~WebRenderer() override;

    void present(const RenderList& frame) override;
    bool screenshot(const RenderList& frame, const std::string& path, std::string& error) override;

    // A point on the canvas (CSS pixels, origin top left) in surface units, origin top left.
    Vec2 canvasToSurface(Vec2 canvas) const;

  private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    struct CachedTexture {
        unsigned name = 0;
        std::weak_ptr<const Texture> source;
    };

    enum class Blend { None, Alpha, Additive };

    WebRenderer() = default;
    bool start(std::string& error);
    void draw(const RenderList& frame);
    unsigned textureFor(const TexturePtr& texture);
    void flush(unsigned texture, Blend blend);
    void evict();
    static uint64_t signatureOf(const RenderList& frame);

    int context_ = 0;
    unsigned program_ = 0, buffer_ = 0, indexBuffer_ = 0;
    int surfaceUniform_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    std::unordered_map<uint64_t, CachedTexture> textures_;
    uint64_t frameNumber_ = 0;
    uint64_t shownSignature_ = 0;
    float viewScale_ = 1;
    Vec2 viewOffset_;
    float cssToPixels_ = 1;
};

}  // namespace mx
