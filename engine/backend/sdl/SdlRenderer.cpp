#include "engine/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Director.h"
#include "engine/services/Log.h"

namespace mx {

namespace {

// A texture whose picture is gone is released; so is the least recently used one
// while the cache holds more than kMaxCachedBytes. A live picture stays uploaded
// however long it is unused: its pixels may have been freed once uploaded.
constexpr uint64_t kEvictEveryFrames = 60;
constexpr size_t kMaxCachedBytes = size_t(256) << 20;

int toPixels(float v) {
    return std::max(1, int(std::lround(v)));
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Window* window, SDL_Renderer* renderer, bool ownsWindow)
    : window_(window), renderer_(renderer), ownsWindow_(ownsWindow) {
}

SdlRenderer::~SdlRenderer() {
    if (skipUnchanged_) {
        SDL_DelEventWatch(&SdlRenderer::onWindowEvent, this);
    }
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
    dropTextures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    window_ = window;
    renderer_ = r;
    glFinishChecked_ = false;
    glFinish_ = nullptr;
    return true;
}

SdlRenderer::CachedTexture& SdlRenderer::entryFor(const TexturePtr& texture) {
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        return it->second;
    }
    const Image& img = pixelsOf(*texture);
    SDL_Texture* t = nullptr;
    if (img.hasPixels()) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              img.width, img.height);
        if (t != nullptr) {
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            logWarning("[render] cannot upload " + texture->name + " (" +
                       std::to_string(img.width) + " x " + std::to_string(img.height) +
                       "): " + SDL_GetError());
        }
    }
    // A failed upload is remembered as null so that it is not retried every frame.
    const size_t bytes = t ? img.rgba.size() : 0;
    CachedTexture& e = textures_[texture->id];
    e = CachedTexture{t, texture, frameNumber_, bytes, t ? 0 : img.height, t ? img.height : 0};
    cachedBytes_ += bytes;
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
    const int n = std::min(rows, e.rows - e.rowsUploaded);
    const SDL_Rect band{0, e.rowsUploaded, img.width, n};
    SDL_UpdateTexture(e.texture, &band, img.rgba.data() + size_t(e.rowsUploaded) * img.width * 4,
                      img.width * 4);
    e.rowsUploaded += n;
    if (e.rowsUploaded < e.rows) {
        return false;
    }
    if (PixelSource* source = pixelSource()) {
        source->uploaded(texture);
    }
    return true;
}

SDL_Texture* SdlRenderer::textureFor(const TexturePtr& texture) {
    CachedTexture& e = entryFor(texture);
    e.lastUsed = frameNumber_;
    uploadRows(e, *texture, e.rows);
    return e.texture;
}

bool SdlRenderer::preload(const TexturePtr& texture, size_t& budget) {
    CachedTexture& e = entryFor(texture);
    const size_t rowBytes = size_t(std::max(1, texture->width())) * 4;
    const int before = e.rowsUploaded;
    const bool whole = uploadRows(e, *texture, int(std::max<size_t>(1, budget / rowBytes)));
    const size_t spent = size_t(e.rowsUploaded - before) * rowBytes;
    budget = budget > spent ? budget - spent : 0;
    return whole;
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

void SdlRenderer::draw(const RenderList& frame) {
    ++frameNumber_;
    drawCalls_ = 0;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const float surfW = frame.surface.width > 0 ? frame.surface.width : float(outW);
    const float surfH = frame.surface.height > 0 ? frame.surface.height : float(outH);
    // Screen space is y up from the lower left; SDL's is y down from the top left. A
    // high-DPI output has more pixels than the surface has units; an output of another
    // shape (a resized window) shows the whole surface centred, without stretching it.
    const float scale = std::min(float(outW) / surfW, float(outH) / surfH);
    viewScale_ = scale;
    viewOffset_ = {(float(outW) - surfW * scale) / 2, (float(outH) - surfH * scale) / 2};
    surface_ = {surfW, surfH};

    // Plain bars around the surface, and nothing of the game outside it: pictures
    // that reach past its edges (tools waiting off screen) are clipped.
    const int left = int(std::lround(viewOffset_.x)), top = int(std::lround(viewOffset_.y));
    const SDL_Rect inside{left, top, int(std::lround(viewOffset_.x + surfW * scale)) - left,
                          int(std::lround(viewOffset_.y + surfH * scale)) - top};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, kBarColor.r, kBarColor.g, kBarColor.b, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderSetClipRect(renderer_, &inside);
    SDL_SetRenderDrawColor(renderer_, frame.clearColor.r, frame.clearColor.g, frame.clearColor.b,
                           255);
    SDL_RenderFillRect(renderer_, &inside);

    SDL_Texture* batchTexture = nullptr;
    SDL_BlendMode batchBlend = SDL_BLENDMODE_BLEND;
    for (const DrawQuad& q : frame.quads) {
        if (!q.texture) {
            continue;
        }
        SDL_Texture* t = textureFor(q.texture);
        if (t == nullptr) {
            continue;
        }
        // An opaque picture drawn fully opaque covers what is below: no blending, which
        // a driver that draws on the CPU does much faster.
        const SDL_BlendMode blend = q.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD
                                    : q.color.a == 255 && q.texture->image.opaque
                                        ? SDL_BLENDMODE_NONE
                                        : SDL_BLENDMODE_BLEND;
        if (t != batchTexture || blend != batchBlend) {
            flush(batchTexture, batchBlend);
            batchTexture = t;
            batchBlend = blend;
        }
        const SDL_Color c{q.color.r, q.color.g, q.color.b, q.color.a};
        const SDL_FPoint uv[4] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
        const int base = int(vertices_.size());
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = q.corners[i];
            vertices_.push_back(SDL_Vertex{
                {viewOffset_.x + p.x * scale, viewOffset_.y + (surfH - p.y) * scale}, c, uv[i]});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices_.push_back(base + i);
        }
    }
    flush(batchTexture, batchBlend);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (frameNumber_ % kEvictEveryFrames == 0 || cachedBytes_ > kMaxCachedBytes) {
        evict();
    }
}

Vec2 SdlRenderer::outputToSurface(Vec2 output) const {
    return {(output.x - viewOffset_.x) / viewScale_, (output.y - viewOffset_.y) / viewScale_};
}

Size SdlRenderer::surfaceSize() const {
    if (surface_.width > 0 && surface_.height > 0) {
        return surface_;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

void SdlRenderer::evict() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        const CachedTexture& e = it->second;
        if (e.source.expired()) {
            if (e.texture) {
                SDL_DestroyTexture(e.texture);
            }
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
        if (oldest->second.texture) {
            SDL_DestroyTexture(oldest->second.texture);
        }
        cachedBytes_ -= oldest->second.bytes;
        textures_.erase(oldest);
    }
}

void SdlRenderer::dropTextures() {
    for (auto& [id, e] : textures_) {
        if (e.texture) {
            SDL_DestroyTexture(e.texture);
        }
    }
    textures_.clear();
    cachedBytes_ = 0;
}

void SdlRenderer::present(const RenderList& frame) {
    if (!fitOwnWindow(frame)) {
        return;
    }
    if (skipUnchanged_) {
        // A window shows the last frame until told otherwise: the same frame again is
        // not drawn, so that an idle game costs next to nothing.
        const uint64_t signature = signatureOf(frame);
        if (signature == shownSignature_ && !redrawDue_) {
            ++framesSkipped_;
            return;
        }
        shownSignature_ = signature;
        redrawDue_ = false;
    }
    draw(frame);
    SDL_RenderPresent(renderer_);
    waitForGl();
}

uint64_t SdlRenderer::signatureOf(const RenderList& frame) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over what the frame would draw
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    };
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const int sizes[2] = {outW, outH};
    mix(sizes, sizeof sizes);
    mix(&frame.surface, sizeof frame.surface);
    mix(&frame.clearColor, sizeof frame.clearColor);
    for (const DrawQuad& q : frame.quads) {
        const uint64_t id = q.texture ? q.texture->id : 0;
        mix(&id, sizeof id);
        mix(q.corners, sizeof q.corners);
        const float uv[4] = {q.u0, q.v0, q.u1, q.v1};
        mix(uv, sizeof uv);
        mix(&q.color, sizeof q.color);
        mix(&q.blend, sizeof q.blend);
    }
    return h;
}

void SdlRenderer::setVsync(bool on) {
    SDL_RenderSetVSync(renderer_, on ? 1 : 0);
}

int SdlRenderer::onWindowEvent(void* self, SDL_Event* e) {
    auto* r = static_cast<SdlRenderer*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == SDL_GetWindowID(r->window_)) {
        r->redrawDue_ = true;  // shown again, uncovered or resized: draw afresh
    }
    return 0;
}

// Without a wait, a driver that renders on the CPU takes frames faster than it draws
// them and queues them all, with their memory.
void SdlRenderer::waitForGl() {
    if (!glFinishChecked_) {
        glFinishChecked_ = true;
        if (std::strcmp(driverName(), "opengl") == 0 ||
            std::strncmp(driverName(), "opengles", 8) == 0) {
            glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        }
    }
    if (glFinish_) {
        glFinish_();
    }
}

bool SdlRenderer::screenshot(const RenderList& frame, const std::string& path, std::string& error) {
    if (!fitOwnWindow(frame)) {
        error = "cannot size the offscreen surface to the frame";
        return false;
    }
    draw(frame);
    Image image;
    SDL_GetRendererOutputSize(renderer_, &image.width, &image.height);
    image.rgba.resize(size_t(image.width) * image.height * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                             image.width * 4) != 0) {
        error = std::string("cannot read the frame back: ") + SDL_GetError();
        return false;
    }
    // In a real window the frame is shown as well; offscreen that costs nothing.
    SDL_RenderPresent(renderer_);
    shownSignature_ = signatureOf(frame);
    redrawDue_ = false;
    return makePngCodec()->savePng(image, path, error);
}

Color4B SdlRenderer::readPixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, p, 4);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace mx
