// SdlRenderer: draws a frame's quads with SDL_Renderer (OpenGL preferred, batched),
// into the desktop host's window or into a hidden window of its own, which works
// without a display under SDL_VIDEODRIVER=offscreen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/core/Backend.h"
#include "engine/core/FrameChanges.h"
#include "engine/core/VisibleParts.h"

namespace mx {

class SdlRenderer final : public Renderer {
  public:
    // Draws into `window`, which stays the caller's. Null with `error` when SDL has no
    // renderer for it.
    [[nodiscard]] static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window,
                                                                std::string& error);
    // Starts SDL's video (offscreen driver unless SDL_VIDEODRIVER says otherwise) and
    // draws into a hidden window of `size`, which follows the frames' surface size.
    [[nodiscard]] static std::unique_ptr<SdlRenderer> offscreen(Size size, std::string& error);

    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void present(const RenderList& frame) override;
    bool screenshot(const RenderList& frame, const std::string& path, std::string& error) override;
    // Draws the frame as `present` does, reads the output back into `image` and shows it.
    bool capture(const RenderList& frame, Image& image, std::string& error);
    bool preload(const TexturePtr& texture, size_t& budget) override;

    // Waits for the display's refresh at each presented frame, where the driver can.
    void setVsync(bool on);
    // Where a window keeps the frame it shows, so that a frame that follows draws
    // again only the pixels it changes: what is seen is the same as a full redraw.
    enum class KeptFrame {
        None,       // a changed frame is drawn whole
        Auto,       // in the window itself where it keeps its pixels from frame to
                    // frame (single-buffered), else in a texture that is then shown
        InTexture,  // always in a texture of its own
    };
    // Auto in a window, None offscreen.
    void setKeptFrame(KeptFrame where);
    // The frame would be kept in a texture and copied whole at every frame by a driver
    // that draws on the CPU: a single-buffered window would serve it better.
    bool prefersSingleBuffer() const;
    // The next frame is drawn whole, as after the window was uncovered.
    void redrawWhole() { redrawDue_ = true; }
    // In a window, frames that would draw exactly what is shown are not drawn.
    size_t framesSkipped() const { return framesSkipped_; }
    // Frames drawn whole, and frames drawn only where they changed.
    size_t framesDrawnWhole() const { return framesWhole_; }
    size_t framesDrawnInPart() const { return framesInPart_; }
    // Reads one pixel of the last drawn frame (view coordinates, top left); it also
    // waits for the GPU, which is what timing a frame needs.
    Color4B readPixel(int x, int y);
    // Where a pixel of the output (window pixels, origin top left) falls on the last
    // frame's surface (view coordinates). The surface keeps its shape inside an output
    // of another shape, centred, with bars on the sides or above and below.
    Vec2 outputToSurface(Vec2 output) const;
    // The last frame's surface (the output's size before the first frame).
    Size surfaceSize() const;
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // SDL's name of the renderer in use ("opengl", "software", ...).
    const char* driverName() const;
    size_t cachedTextureCount() const { return textures_.size(); }
    // Draw calls of the last frame: one per run of quads sharing a texture and blending.
    size_t drawCalls() const { return drawCalls_; }

  private:
    // A large picture is held as a column of tiles, each a texture of a band of its
    // rows, so that no frame makes or frees much texture memory at once. A tile holds
    // one row more above and below the rows it draws (where the picture has them), so
    // that filtering across a seam reads the same pixels as in one texture.
    struct Tile {
        SDL_Texture* texture = nullptr;  // made when its first row is uploaded
        int from = 0, to = 0;            // the picture rows it draws
        int first = 0, rows = 0;         // the picture rows it holds
    };
    struct CachedTexture {
        std::vector<Tile> tiles;              // none: the upload failed
        std::weak_ptr<const Texture> source;  // expired: the picture is gone
        uint64_t lastUsed = 0;                // frame number
        size_t bytes = 0;
        int rowsUploaded = 0;  // pictures are uploaded ahead in bands of rows
        int rows = 0;
        PictureCoverage coverage;  // what of the picture shows, learnt as it uploads
    };
    using Parts = VisibleParts<CachedTexture>;
    using Part = Parts::Part;

    SdlRenderer(SDL_Window* window, SDL_Renderer* renderer, bool ownsWindow);
    static SDL_Renderer* createRenderer(SDL_Window* window, std::string& error);
    bool fitOwnWindow(const RenderList& frame);
    // Draws the frame into the output; false when it would draw what is shown and
    // `always` is not set (nothing is drawn then).
    bool render(const RenderList& frame, bool always);
    void layOut(const RenderList& frame);
    bool keptFrameFits();
    // What the GL context is like and its glFinish, read while it is current (just made).
    void probeGl();
    void dropKeptFrame();
    void drawWhole(const RenderList& frame);
    // The parts of the frame's quads that show (parts_), their pictures uploaded.
    void findVisibleParts(const RenderList& frame);
    // Draws the parts of quads that touch `area`, clipped to it; `fill` clears it first.
    void drawQuads(const RenderList& frame, const PixelRect& area, bool fill);
    // The picture's tiles, whole; null when it cannot be drawn.
    const CachedTexture* textureFor(const TexturePtr& texture);
    CachedTexture& entryFor(const TexturePtr& texture);
    // Output pixels and texture coordinates of a quad's corners.
    struct Corners {
        Vec2 xy[4];
        Vec2 uv[4];
    };
    // The part of `piece` that `tile` draws; false when it draws none of it.
    bool bandOf(const QuadPiece& piece, const Tile& tile, int pictureRows, Corners& band) const;
    void addQuad(const Corners& band, Color4B color);
    const Image& pixelsOf(const Texture& texture);
    PixelSource* pixelSource() const;
    // Uploads up to `rows` more rows, making the tiles they reach; true once the
    // picture is whole.
    bool uploadRows(CachedTexture& e, const Texture& texture, int rows);
    static std::vector<Tile> tilesFor(int w, int h);
    static void destroyTiles(CachedTexture& e);
    void flush(SDL_Texture* texture, SDL_BlendMode blend);
    void evict();
    void dropTextures();
    void waitForGl();
    static int onWindowEvent(void* self, SDL_Event* e);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool ownsWindow_ = false;
    uint64_t frameNumber_ = 0;
    SurfaceView view_;  // how the last frame's surface was laid into the output
    size_t cachedBytes_ = 0;
    size_t drawCalls_ = 0;
    bool skipUnchanged_ = false;  // a window's renderer
    bool redrawDue_ = true;       // the output must be drawn whole
    bool devicesLost_ = false;    // the driver lost every texture
    size_t framesSkipped_ = 0;
    size_t framesWhole_ = 0;
    size_t framesInPart_ = 0;

    // The output of the frame being drawn and of the one shown.
    int outW_ = 0, outH_ = 0;
    std::optional<FrameOutput> shownOutput_;
    std::vector<ShownQuad> shown_, next_;
    ChangedArea changed_;
    // Frames are kept and redrawn in part: what each pixel is drawn with must not
    // depend on what lies above it.
    Parts parts_{Hiding::WholePieces};

    bool singleBuffered_ = false;  // what is drawn stays shown until drawn over
    bool drawsOnCpu_ = false;      // a software GL driver
    KeptFrame keptFrame_ = KeptFrame::None;
    enum class Keep { Unknown, Whole, InPlace, InTexture } keep_ = Keep::Unknown;
    SDL_Texture* kept_ = nullptr;  // the shown frame, when kept in a texture
    int keptW_ = 0, keptH_ = 0;
    bool keptFresh_ = false;        // created since the last frame: nothing in it yet
    void (*glFinish_)() = nullptr;  // null: not a GL driver
    std::unordered_map<uint64_t, CachedTexture> textures_;
    std::vector<SDL_Vertex> vertices_;  // the batch being built
    std::vector<int> indices_;
};

}  // namespace mx
