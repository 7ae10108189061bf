#include "engine/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Director.h"
#include "engine/core/UploadAhead.h"
#include "engine/services/Log.h"

namespace mx {

namespace {

// A texture whose picture is gone is released; so is the least recently used one
// while the cache holds more than kMaxCachedBytes. A live picture stays uploaded
// however long it is unused: its pixels may have been freed once uploaded.
constexpr uint64_t kEvictEveryFrames = 60;
constexpr size_t kMaxCachedBytes = size_t(256) << 20;
// A frame that changed less than this share of the surface is drawn in part.
constexpr double kMostOfTheFrame = 0.5;
// The most bytes one tile of a picture holds: well under the size from which the heap
// gives a block pages of its own, so that making and freeing tiles reuses the heap's
// memory instead of faulting in and unmapping fresh pages (a picture of 768 x 1306 as
// one texture costs a software driver 2 ms to make and a quarter of that to free).
constexpr size_t kTileBytes = kOwnPagesFrom * 3 / 4;

SDL_Rect toSdl(const PixelRect& r) {
    return SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

int toPixels(float v) {
    return std::max(1, int(std::lround(v)));
}

}  // namespace

// Bands of rows of at most kTileBytes with their border rows; one tile for a picture
// that fits in one.
std::vector<SdlRenderer::Tile> SdlRenderer::tilesFor(int w, int h) {
    std::vector<Tile> tiles;
    const int band = std::max(1, int(kTileBytes / (size_t(w) * 4)) - 2);
    if (h <= band + 2) {
        tiles.push_back({nullptr, 0, h, 0, h});
        return tiles;
    }
    for (int from = 0; from < h; from += band) {
        const int to = std::min(h, from + band);
        const int first = std::max(0, from - 1), last = std::min(h, to + 1);
        tiles.push_back({nullptr, from, to, first, last - first});
    }
    return tiles;
}

SdlRenderer::SdlRenderer(SDL_Window* window, SDL_Renderer* renderer, bool ownsWindow)
    : window_(window), renderer_(renderer), ownsWindow_(ownsWindow) {
    probeGl();
}

SdlRenderer::~SdlRenderer() {
    if (skipUnchanged_) {
        SDL_DelEventWatch(&SdlRenderer::onWindowEvent, this);
    }
    dropKeptFrame();
    dropTextures();
    SDL_DestroyRenderer(renderer_);
    if (ownsWindow_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

SDL_Renderer* SdlRenderer::createRenderer(SDL_Window* window, std::string& error) {
    // Without batching every quad is a separate GL draw call.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (r == nullptr) {
        logWarning(std::string("[render] no accelerated renderer (") + SDL_GetError() +
                   "); trying any");
        r = SDL_CreateRenderer(window, -1, 0);
    }
    if (r == nullptr) {
        error = std::string("cannot create an SDL renderer: ") + SDL_GetError();
    }
    return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window, std::string& error) {
    if (window == nullptr) {
        error = "no window";
        return nullptr;
    }
    SDL_Renderer* r = createRenderer(window, error);
    if (r == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> renderer(new SdlRenderer(window, r, false));
    renderer->skipUnchanged_ = true;
    renderer->keptFrame_ = KeptFrame::Auto;
    SDL_AddEventWatch(&SdlRenderer::onWindowEvent, renderer.get());
    return renderer;
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(Size size, std::string& error) {
    bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!videoWasUp) {
        // A default only: an SDL_VIDEODRIVER in the environment wins over this hint.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (!videoWasUp) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (rc != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow("Molarix", 0, 0, toPixels(size.width), toPixels(size.height),
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        window = SDL_CreateWindow("Molarix", 0, 0, toPixels(size.width), toPixels(size.height),
                                  SDL_WINDOW_HIDDEN);
    }
    if (window == nullptr) {
        error = std::string("cannot create an offscreen window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Renderer* r = createRenderer(window, error);
    if (r == nullptr) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(window, r, true));
}

const char* SdlRenderer::driverName() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "unknown";
}

// The offscreen window's drawing surface cannot grow, so a new surface size gets a
// new window and renderer (and the textures are uploaded again).
bool SdlRenderer::fitOwnWindow(const RenderList& frame) {
    if (!ownsWindow_ || frame.surface.width <= 0 || frame.surface.height <= 0) {
        return true;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int wantW = toPixels(frame.surface.width), wantH = toPixels(frame.surface.height);
    if (w == wantW && h == wantH) {
        return true;
    }
    std::string error;
    SDL_Window* window =
        SDL_CreateWindow("Molarix", 0, 0, wantW, wantH, SDL_GetWindowFlags(window_));
    SDL_Renderer* r = window ? createRenderer(window, error) : nullptr;
    if (r == nullptr) {
        logWarning(std::string("[render] cannot resize the offscreen surface: ") +
                   (window ? error.c_str() : SDL_GetError()));
        if (window) {
            SDL_DestroyWindow(window);
        }
        return false;
    }
    dropKeptFrame();
    dropTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    window_ = window;
    renderer_ = r;
    probeGl();
    keep_ = Keep::Unknown;
    redrawDue_ = true;
    return true;
}

SdlRenderer::CachedTexture& SdlRenderer::entryFor(const TexturePtr& texture) {
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        return it->second;
    }
    const Image& img = pixelsOf(*texture);
    CachedTexture& e = textures_[texture->id];
    e = CachedTexture{};
    e.source = texture;
    e.lastUsed = frameNumber_;
    if (img.hasPixels()) {
        // The tiles' textures are made as their rows are uploaded.
        e.tiles = tilesFor(img.width, img.height);
        e.rows = img.height;
        e.bytes = img.rgba.size();
        cachedBytes_ += e.bytes;
        if (PictureCoverage::worthMapping(img)) {
            e.coverage.begin(img.width, img.height);
        }
    }
    return e;
}

// A renderer of its own (a screenshot's) takes the pixels from the installed
// director's texture cache.
PixelSource* SdlRenderer::pixelSource() const {
    if (pixels_) {
        return pixels_;
    }
    Director* d = Director::current();
    return d ? &d->textures() : nullptr;
}

const Image& SdlRenderer::pixelsOf(const Texture& texture) {
    PixelSource* source = texture.image.hasPixels() ? nullptr : pixelSource();
    return source ? source->pixelsNow(texture) : texture.image;
}

bool SdlRenderer::uploadRows(CachedTexture& e, const Texture& texture, int rows) {
    if (e.rowsUploaded >= e.rows) {
        return true;
    }
    const Image& img = pixelsOf(texture);
    if (!img.hasPixels() || img.height != e.rows) {
        e.rowsUploaded = e.rows;  // nothing that fits to upload
        return true;
    }
    const int from = e.rowsUploaded, to = std::min(e.rows, from + rows);
    for (Tile& tile : e.tiles) {
        const int a = std::max(from, tile.first), b = std::min(to, tile.first + tile.rows);
        if (a >= b) {
            continue;
        }
        if (tile.texture == nullptr) {
            tile.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, img.width, tile.rows);
            if (tile.texture == nullptr) {
                // Remembered as failed, so that it is not tried again every frame.
                logWarning("[render] cannot upload " + texture.name + " (" +
                           std::to_string(img.width) + " x " + std::to_string(img.height) +
                           "): " + SDL_GetError());
                destroyTiles(e);
                cachedBytes_ -= e.bytes;
                e.bytes = 0;
                e.rowsUploaded = e.rows;
                return true;
            }
            SDL_SetTextureScaleMode(tile.texture, SDL_ScaleModeLinear);
        }
        const SDL_Rect band{0, a - tile.first, img.width, b - a};
        SDL_UpdateTexture(tile.texture, &band, img.rgba.data() + size_t(a) * img.width * 4,
                          img.width * 4);
    }
    e.coverage.addRows(img.rgba.data() + size_t(from) * img.width * 4, from, to - from);
    e.rowsUploaded = to;
    if (e.rowsUploaded < e.rows) {
        return false;
    }
    if (PixelSource* source = pixelSource()) {
        source->uploaded(texture);
    }
    return true;
}

const SdlRenderer::CachedTexture* SdlRenderer::textureFor(const TexturePtr& texture) {
    CachedTexture& e = entryFor(texture);
    e.lastUsed = frameNumber_;
    uploadRows(e, *texture, e.rows);
    return e.tiles.empty() ? nullptr : &e;
}

void SdlRenderer::destroyTiles(CachedTexture& e) {
    for (Tile& tile : e.tiles) {
        if (tile.texture) {
            SDL_DestroyTexture(tile.texture);
        }
    }
    e.tiles.clear();
}

bool SdlRenderer::preload(const TexturePtr& texture, size_t& budget) {
    CachedTexture& e = entryFor(texture);
    return uploadAhead(e, texture->width(), budget,
                       [&](int rows) { return uploadRows(e, *texture, rows); });
}

void SdlRenderer::flush(SDL_Texture* texture, SDL_BlendMode blend) {
    if (indices_.empty()) {
        return;
    }
    SDL_SetTextureBlendMode(texture, blend);
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), int(vertices_.size()), indices_.data(),
                       int(indices_.size()));
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::layOut(const RenderList& frame) {
    SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    // Screen space is y up from the lower left; SDL's is y down from the top left. A
    // high-DPI output has more pixels than the surface has units; an output of another
    // shape (a resized window) shows the whole surface centred, without stretching it.
    view_ = SurfaceView::fit(frame.surface, outW_, outH_);
    layOutQuads(frame, view_, next_);
}

void SdlRenderer::findVisibleParts(const RenderList& frame) {
    // Runs of quads share a picture: it is looked up once for the run.
    const Texture* lastPicture = nullptr;
    const CachedTexture* lastRecord = nullptr;
    parts_.find(frame, 1.0f / view_.scale, [&](const DrawQuad& q) {
        if (q.texture.get() != lastPicture) {
            lastPicture = q.texture.get();
            lastRecord = textureFor(q.texture);
        }
        return lastRecord;
    });
}

void SdlRenderer::drawQuads(const RenderList& frame, const PixelRect& area, bool fill) {
    const SDL_Rect clip = toSdl(area);
    const bool wholeOutput = area.x0 == 0 && area.y0 == 0 && area.x1 == outW_ && area.y1 == outH_;
    SDL_RenderSetClipRect(renderer_, wholeOutput ? nullptr : &clip);
    const auto& parts = parts_.parts();
    // Under an opaque picture that hides all of the area (the background, mostly),
    // neither the clear colour nor anything below would show: only it and what lies
    // above it are drawn.
    size_t bottom = parts.size();
    for (size_t n = 0; fill && n < parts.size(); ++n) {
        const Part& part = parts[n];
        if (part.count > 0 && part.blend == DrawBlend::None && next_[part.index].covers(area)) {
            bottom = n + 1;
            fill = false;
        }
    }
    if (fill) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, frame.clearColor.r, frame.clearColor.g,
                               frame.clearColor.b, 255);
        SDL_RenderFillRect(renderer_, &clip);
    }
    SDL_Texture* batchTexture = nullptr;
    SDL_BlendMode batchBlend = SDL_BLENDMODE_BLEND;
    for (size_t n = bottom; n-- > 0;) {  // from the bottom up
        const Part& part = parts[n];
        if (part.count == 0 || !next_[part.index].box.overlaps(area)) {
            continue;  // none of its pixels are drawn here (or anywhere)
        }
        const Color4B color = frame.quads[part.index].color;
        const SDL_BlendMode blend = part.blend == DrawBlend::Additive ? SDL_BLENDMODE_ADD
                                    : part.blend == DrawBlend::None   ? SDL_BLENDMODE_NONE
                                                                      : SDL_BLENDMODE_BLEND;
        for (const Tile& tile : part.record->tiles) {
            for (size_t i = part.first; i < part.first + part.count; ++i) {
                Corners band;
                // A band of a piece that lies outside the area draws nothing there.
                if (!bandOf(parts_.piece(i), tile, part.record->rows, band) ||
                    !pixelBox(band.xy, view_.inside).overlaps(area)) {
                    continue;
                }
                if (tile.texture != batchTexture || blend != batchBlend) {
                    flush(batchTexture, batchBlend);
                    batchTexture = tile.texture;
                    batchBlend = blend;
                }
                addQuad(band, color);
            }
        }
    }
    flush(batchTexture, batchBlend);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

bool SdlRenderer::bandOf(const QuadPiece& p, const Tile& tile, int pictureRows,
                         Corners& band) const {
    Vec2 xy[4];
    for (int i = 0; i < 4; ++i) {
        xy[i] = view_.toOutput(p.corners[i]);
    }
    if (tile.from == 0 && tile.to == pictureRows) {
        const Vec2 uv[4] = {{p.u0, p.v0}, {p.u1, p.v0}, {p.u1, p.v1}, {p.u0, p.v1}};
        for (int i = 0; i < 4; ++i) {
            band.xy[i] = xy[i];
            band.uv[i] = uv[i];
        }
        return true;
    }
    // The band of the piece between the tile's first and last drawn rows: its edges
    // cut across the piece's sides, which run from v0 to v1.
    const float rows = float(pictureRows);
    const float lo = std::max(std::min(p.v0, p.v1), float(tile.from) / rows);
    const float hi = std::min(std::max(p.v0, p.v1), float(tile.to) / rows);
    if (lo >= hi || p.v0 == p.v1) {
        return false;
    }
    auto along = [&](int a, int b, float v) {
        const float t = (v - p.v0) / (p.v1 - p.v0);
        return Vec2{xy[a].x + (xy[b].x - xy[a].x) * t, xy[a].y + (xy[b].y - xy[a].y) * t};
    };
    auto inTile = [&](float v) { return (v * rows - float(tile.first)) / float(tile.rows); };
    band.xy[0] = along(0, 3, lo);
    band.xy[1] = along(1, 2, lo);
    band.xy[2] = along(1, 2, hi);
    band.xy[3] = along(0, 3, hi);
    band.uv[0] = {p.u0, inTile(lo)};
    band.uv[1] = {p.u1, inTile(lo)};
    band.uv[2] = {p.u1, inTile(hi)};
    band.uv[3] = {p.u0, inTile(hi)};
    return true;
}

void SdlRenderer::addQuad(const Corners& band, Color4B color) {
    const SDL_Color c{color.r, color.g, color.b, color.a};
    const int base = int(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        vertices_.push_back(SDL_Vertex{SDL_FPoint{band.xy[i].x, band.xy[i].y}, c,
                                       SDL_FPoint{band.uv[i].x, band.uv[i].y}});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) {
        indices_.push_back(base + i);
    }
}

// Plain bars around the surface, and nothing of the game outside it: pictures that
// reach past its edges (tools waiting off screen) are clipped. The clear colour is a
// clear of the whole output (a fill of that size costs a software driver a full pass);
// the bars, when the output has another shape, are filled over it.
void SdlRenderer::drawWhole(const RenderList& frame) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, frame.clearColor.r, frame.clearColor.g, frame.clearColor.b,
                           255);
    SDL_RenderClear(renderer_);
    const PixelRect bars[4] = {{0, 0, outW_, view_.inside.y0},
                               {0, view_.inside.y1, outW_, outH_},
                               {0, view_.inside.y0, view_.inside.x0, view_.inside.y1},
                               {view_.inside.x1, view_.inside.y0, outW_, view_.inside.y1}};
    constexpr Color3B colour = SurfaceView::kBarColor;
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
    for (const PixelRect& bar : bars) {
        if (!bar.empty()) {
            const SDL_Rect r = toSdl(bar);
            SDL_RenderFillRect(renderer_, &r);
        }
    }
    drawQuads(frame, view_.inside, false);
}

bool SdlRenderer::render(const RenderList& frame, bool always) {
    if (devicesLost_) {
        devicesLost_ = false;
        dropKeptFrame();
        dropTextures();
        redrawDue_ = true;
    }
    layOut(frame);
    const FrameOutput now{outW_, outH_, view_.surface, frame.clearColor};
    const bool sameOutput = shownOutput_ == now;
    if (keep_ == Keep::Unknown) {
        keep_ = keptFrame_ == KeptFrame::None                      ? Keep::Whole
                : keptFrame_ == KeptFrame::Auto && singleBuffered_ ? Keep::InPlace
                                                                   : Keep::InTexture;
    }
    bool whole = redrawDue_ || !sameOutput;
    changed_.clear();
    // Offscreen, every frame is drawn whole: what changed matters to a window only.
    if (!whole && (skipUnchanged_ || keep_ != Keep::Whole)) {
        addChanges(shown_, next_, changed_);
        if (changed_.empty() && skipUnchanged_ && !always) {
            return false;
        }
    }
    ++frameNumber_;
    drawCalls_ = 0;
    const bool kept = keep_ == Keep::InTexture && keptFrameFits();
    whole = whole || keep_ == Keep::Whole || (kept && keptFresh_) ||
            double(changed_.area()) > kMostOfTheFrame * double(view_.inside.area());
    if (kept && SDL_SetRenderTarget(renderer_, kept_) != 0) {
        logWarning(std::string("[render] cannot draw into the kept frame: ") + SDL_GetError());
        dropKeptFrame();
        keep_ = Keep::Whole;
        return render(frame, true);
    }
    findVisibleParts(frame);
    if (whole) {
        drawWhole(frame);
        ++framesWhole_;
    } else {
        for (const PixelRect& area : changed_) {
            drawQuads(frame, area, true);
        }
        ++framesInPart_;
    }
    if (kept) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, kept_, nullptr, nullptr);
        keptFresh_ = false;
    }
    std::swap(shown_, next_);
    shownOutput_ = now;
    redrawDue_ = false;
    if (frameNumber_ % kEvictEveryFrames == 0 || cachedBytes_ > kMaxCachedBytes) {
        evict();
    }
    return true;
}

void SdlRenderer::setKeptFrame(KeptFrame where) {
    keptFrame_ = where;
    keep_ = Keep::Unknown;
    dropKeptFrame();
    redrawDue_ = true;
}

// A single-buffered GL window draws straight into what is shown: its pixels stay as
// they are until drawn over. A double-buffered one may show another buffer next.
void SdlRenderer::probeGl() {
    const char* name = driverName();
    singleBuffered_ = drawsOnCpu_ = false;
    glFinish_ = nullptr;
    if (std::strcmp(name, "opengl") != 0 && std::strncmp(name, "opengles", 8) != 0) {
        return;
    }
    glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    int doubleBuffered = 1;
    singleBuffered_ =
        SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered) == 0 && doubleBuffered == 0;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const char* gl = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    drawsOnCpu_ = gl && (std::strstr(gl, "llvmpipe") || std::strstr(gl, "softpipe") ||
                         std::strstr(gl, "Software Rasterizer"));
}

bool SdlRenderer::prefersSingleBuffer() const {
    return keptFrame_ == KeptFrame::Auto && !singleBuffered_ && drawsOnCpu_;
}

// The kept frame has the output's size; a new one is drawn whole first.
bool SdlRenderer::keptFrameFits() {
    if (kept_ && keptW_ == outW_ && keptH_ == outH_) {
        return true;
    }
    dropKeptFrame();
    kept_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_,
                              outH_);
    if (kept_ == nullptr) {
        logWarning(std::string("[render] no texture to keep the frame in, drawing whole frames: ") +
                   SDL_GetError());
        keep_ = Keep::Whole;
        return false;
    }
    // Shown as it is: copied pixel for pixel over the output.
    SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(kept_, SDL_ScaleModeNearest);
    keptW_ = outW_;
    keptH_ = outH_;
    keptFresh_ = true;
    return true;
}

void SdlRenderer::dropKeptFrame() {
    if (kept_) {
        SDL_DestroyTexture(kept_);
        kept_ = nullptr;
    }
    keptW_ = keptH_ = 0;
}

Vec2 SdlRenderer::outputToSurface(Vec2 output) const {
    return view_.toView(output);
}

Size SdlRenderer::surfaceSize() const {
    if (view_.surface.width > 0 && view_.surface.height > 0) {
        return view_.surface;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

void SdlRenderer::evict() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        CachedTexture& e = it->second;
        if (e.source.expired()) {
            destroyTiles(e);
            cachedBytes_ -= e.bytes;
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    while (cachedBytes_ > kMaxCachedBytes) {
        auto oldest = textures_.end();
        for (auto it = textures_.begin(); it != textures_.end(); ++it) {
            if (it->second.lastUsed < frameNumber_ &&
                (oldest == textures_.end() || it->second.lastUsed < oldest->second.lastUsed)) {
                oldest = it;
            }
        }
        if (oldest == textures_.end()) {
            break;  // everything is in this frame
        }
        destroyTiles(oldest->second);
        cachedBytes_ -= oldest->second.bytes;
        textures_.erase(oldest);
    }
}

void SdlRenderer::dropTextures() {
    for (auto& [id, e] : textures_) {
        destroyTiles(e);
    }
    textures_.clear();
    cachedBytes_ = 0;
}

void SdlRenderer::present(const RenderList& frame) {
    if (!fitOwnWindow(frame)) {
        return;
    }
    // A window shows the last frame until told otherwise: the same frame again is not
    // drawn, so that an idle game costs next to nothing.
    if (!render(frame, false)) {
        ++framesSkipped_;
        return;
    }
    SDL_RenderPresent(renderer_);
    waitForGl();
}

void SdlRenderer::setVsync(bool on) {
    SDL_RenderSetVSync(renderer_, on ? 1 : 0);
}

int SdlRenderer::onWindowEvent(void* self, SDL_Event* e) {
    auto* r = static_cast<SdlRenderer*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == SDL_GetWindowID(r->window_)) {
        switch (e->window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                r->redrawDue_ = true;  // shown again, uncovered or resized: draw afresh
                break;
            default:
                break;  // focus, the pointer coming and going: what is shown stays
        }
    } else if (e->type == SDL_RENDER_TARGETS_RESET) {
        r->redrawDue_ = true;  // the kept frame's pixels are gone
    } else if (e->type == SDL_RENDER_DEVICE_RESET) {
        r->devicesLost_ = true;
    }
    return 0;
}

// Without a wait, a driver that renders on the CPU takes frames faster than it draws
// them and queues them all, with their memory.
void SdlRenderer::waitForGl() {
    if (glFinish_) {
        glFinish_();
    }
}

bool SdlRenderer::capture(const RenderList& frame, Image& image, std::string& error) {
    if (!fitOwnWindow(frame)) {
        error = "cannot size the offscreen surface to the frame";
        return false;
    }
    render(frame, true);
    SDL_GetRendererOutputSize(renderer_, &image.width, &image.height);
    image.rgba.resize(size_t(image.width) * image.height * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                             image.width * 4) != 0) {
        error = std::string("cannot read the frame back: ") + SDL_GetError();
        return false;
    }
    // In a real window the frame is shown as well; offscreen that costs nothing.
    SDL_RenderPresent(renderer_);
    return true;
}

bool SdlRenderer::screenshot(const RenderList& frame, const std::string& path, std::string& error) {
    Image image;
    return capture(frame, image, error) && makePngCodec()->savePng(image, path, error);
}

Color4B SdlRenderer::readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    if (kept_) {
        SDL_SetRenderTarget(renderer_, kept_);  // what is shown
    }
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, p, 4);
    if (kept_) {
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace mx
