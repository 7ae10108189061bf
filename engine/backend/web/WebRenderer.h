// The browser's renderer: draws a frame's quads through WebGL on the page's canvas.
// A browser may draw on the CPU, so it keeps the work per pixel and per call small:
// one vertex upload and one draw call per run of quads that share a texture and a
// blend mode, opaque pictures without blending, only the parts of a picture that show
// anything and that no opaque part of a quad above hides, nothing for a quad that is
// fully transparent, and of a frame only what changed since the one the canvas shows.
// Pictures are uploaded ahead of the frame that first shows them, a band of rows at a
// time. The surface keeps its own shape inside the canvas, centred, with plain bars
// around it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/FrameChanges.h"
#include "engine/core/VisibleParts.h"

namespace mx {

class WebRenderer final : public Renderer {
  public:
    // A renderer on the canvas that `selector` names ("#canvas"); null with `error`
    // when the browser gives no WebGL context.
    static std::unique_ptr<WebRenderer> create(const std::string& selector, std::string& error);
    ~WebRenderer() override;

    void present(const RenderList& frame) override;
    bool screenshot(const RenderList& frame, const std::string& path, std::string& error) override;
    bool preload(const TexturePtr& texture, size_t& budget) override;

    // Frames not drawn because the canvas already showed them.
    size_t framesSkipped() const { return framesSkipped_; }
    // A point on the canvas (CSS pixels, origin top left) in surface units, origin top left.
    Vec2 canvasToSurface(Vec2 canvas) const;

  private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    struct CachedTexture {
        unsigned name = 0;  // 0: nothing could be uploaded
        std::weak_ptr<const Texture> source;
        int rows = 0, rowsUploaded = 0;
        PictureCoverage coverage;
    };

    using Blend = DrawBlend;
    // A run of quads drawn with one call.
    struct Batch {
        unsigned texture = 0;
        Blend blend = Blend::Alpha;
        size_t firstQuad = 0, quads = 0;
    };

    WebRenderer() = default;
    bool start(std::string& error);
    static int onContextLost(int type, const void* reserved, void* self);
    static int onContextRestored(int type, const void* reserved, void* self);
    // What a frame's output is drawn into; a frame on another one is drawn whole.
    void layOut(const RenderList& frame);
    void draw(const RenderList& frame, bool whole);
    void drawArea(const RenderList& frame, const PixelRect& area);
    void scissor(const PixelRect& area);
    CachedTexture& entryFor(const TexturePtr& texture);
    // Uploads up to `rows` more rows; true once the whole picture is in.
    bool uploadRows(CachedTexture& entry, const Texture& texture, int rows);
    using Parts = VisibleParts<CachedTexture>;
    void findVisibleParts(const RenderList& frame);
    void addPieces(const RenderList& frame, const Parts::Part& part);
    void drawBatches();
    void bindTexture(unsigned name);
    void setBlend(Blend blend);
    void evict();

    std::string selector_;  // the canvas
    int context_ = 0;
    unsigned program_ = 0, buffer_ = 0, indexBuffer_ = 0;
    int surfaceUniform_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    Parts parts_{Hiding::Cut};
    std::unordered_map<uint64_t, CachedTexture> textures_;
    unsigned boundTexture_ = 0;
    Blend blend_ = Blend::Alpha;
    uint64_t frameNumber_ = 0;
    int outW_ = 0, outH_ = 0;
    SurfaceView view_;  // how the last frame's surface was laid into the canvas
    std::vector<ShownQuad> shown_, next_;
    std::optional<FrameOutput> shownOutput_;
    ChangedArea changed_;
    size_t framesSkipped_ = 0;
    bool lost_ = false;  // the browser took the drawing context away
    float cssToPixels_ = 1;
};

}  // namespace mx
