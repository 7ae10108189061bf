/*
 * Draws the game's quads into a WebGL canvas and repaints just the areas that changed since the
 * frame on show. present() lays the frame out, compares it with the last drawn layout and passes
 * the changed areas, or the whole surface, to draw(). That finds the visible parts, uploads their
 * textures and sends batches of quads, clipped by the scissor to each area. `next_` holds the
 * layout being prepared and `shown_` the one on the canvas; they swap once drawing is done. While
 * the context is lost nothing is drawn, and a restored one is set up from scratch.
 */
#include "engine/backend/web/WebRenderer.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/backend/web/WebImageCodec.h"
#include "engine/core/UploadAhead.h"

namespace mx {
namespace {

// Counts frames really drawn; skipped ones do not advance the counter.
constexpr uint64_t kEvictEveryFrames = 120;
// 16384 quads of 4 vertices make 65536, so the highest index is 65535, the largest a uint16_t
// holds.
constexpr size_t kMaxQuadsPerDraw = 16384;  // 16-bit indices
// A frame whose changes cover more than this share of the surface is drawn whole.
constexpr double kMostOfTheFrame = 0.6;

// Positions arrive in output pixels with y downwards. On an 800 x 600 output, (0, 0) becomes (-1,
// 1) and (800, 600) becomes (1, -1).
const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
attribute vec4 color;
uniform vec2 surface;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_Position = vec4(position.x / surface.x * 2.0 - 1.0, 1.0 - position.y / surface.y * 2.0, 0.0, 1.0);
  vUv = uv;
  vColor = color;
})";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
varying vec4 vColor;
void main() { gl_FragColor = texture2D(picture, vUv) * vColor; })";

// Returns 0 with the compiler's log in `error` on failure, after deleting the shader.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::unique_ptr<WebRenderer> WebRenderer::create(const std::string& selector, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // No alpha, depth or stencil buffers, no multisampling, and a drawing buffer that
    // keeps the frame shown, so that a frame draws only what changed.
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true;
    attributes.majorVersion = 1;
    const int context = emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) {
        error = "the browser gives no WebGL context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebRenderer> renderer(new WebRenderer());
    // Set before start(), so that if it fails the destructor has the context to destroy and the
    // selector to work with.
    renderer->context_ = context;
    renderer->selector_ = selector;
    if (!renderer->start(error)) {
        return nullptr;
    }
    // A browser may take the drawing context away (a phone does to a page in the
    // background) and give it back: then everything is set up and uploaded again.
    emscripten_set_webglcontextlost_callback(selector.c_str(), renderer.get(), EM_TRUE,
                                             &onContextLost);
    emscripten_set_webglcontextrestored_callback(selector.c_str(), renderer.get(), EM_TRUE,
                                                 &onContextRestored);
    return renderer;
}

EM_BOOL WebRenderer::onContextLost(int, const void*, void* self) {
    static_cast<WebRenderer*>(self)->lost_ = true;
    return EM_TRUE;  // asks the browser to give it back
}

EM_BOOL WebRenderer::onContextRestored(int, const void*, void* self) {
    auto* r = static_cast<WebRenderer*>(self);
    r->textures_.clear();  // their names died with the old context
    r->boundTexture_ = 0;
    r->shownOutput_.reset();  // the next frame is drawn whole
    std::string error;
    // start() makes a new program, buffers and blend state. If it fails, `lost_` stays true and
    // present() goes on returning early.
    r->lost_ = !r->start(error);
    if (r->lost_) {
        std::fprintf(stderr, "[render] the drawing context came back unusable: %s\n",
                     error.c_str());
    }
    return EM_TRUE;
}

WebRenderer::~WebRenderer() {
    // The browser holds a bare pointer to this renderer, so the callbacks must be gone before the
    // object is.
    emscripten_set_webglcontextlost_callback(selector_.c_str(), nullptr, EM_TRUE, nullptr);
    emscripten_set_webglcontextrestored_callback(selector_.c_str(), nullptr, EM_TRUE, nullptr);
    for (auto& [id, cached] : textures_) {
        glDeleteTextures(1, &cached.name);
    }
    if (context_ > 0) {
        emscripten_webgl_destroy_context(context_);
    }
}

bool WebRenderer::start(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!fs) {
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Locations take effect at linking, so they are bound before it; the attribute pointers in
    // drawBatches() rely on the numbers 0, 1 and 2.
    glBindAttribLocation(program_, 0, "position");
    glBindAttribLocation(program_, 1, "uv");
    glBindAttribLocation(program_, 2, "color");
    glLinkProgram(program_);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "shader program does not link";
        return false;
    }
    glUseProgram(program_);
    surfaceUniform_ = glGetUniformLocation(program_, "surface");
    // The sampler reads texture unit 0, the default active unit that bindTexture() binds to.
    // Setting a uniform needs the program in use, hence the order.
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);
    glGenBuffers(1, &buffer_);
    glGenBuffers(1, &indexBuffer_);
    // Both buffers stay bound from here on; drawBatches() uploads and draws without binding them
    // again.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // Every quad's two triangles, once: quad n is vertices 4n to 4n + 3.
    std::vector<uint16_t> indices;
    indices.reserve(kMaxQuadsPerDraw * 6);
    for (size_t quad = 0; quad < kMaxQuadsPerDraw; ++quad) {
        // Quad 1 gives 4, 5, 6 and 4, 6, 7: two triangles sharing the diagonal from its first to
        // its third corner.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(uint16_t(quad * 4 + size_t(i)));
        }
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Must name the mode just set above, since setBlend() skips GL calls when the mode seems
    // unchanged.
    blend_ = Blend::Alpha;
    return true;
}

// Goes from CSS pixels to drawing-buffer pixels, then to the surface. If 400 CSS pixels show 800
// buffer pixels, the factor is 2 and x = 100 becomes 200 before toView().
Vec2 WebRenderer::canvasToSurface(Vec2 canvas) const {
    return view_.toView(canvas * cssToPixels_);
}

WebRenderer::CachedTexture& WebRenderer::entryFor(const TexturePtr& texture) {
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        return it->second;
    }
    CachedTexture& e = textures_[texture->id];
    e.source = texture;
    // The pixels may still be decoding or already freed: the texture cache has them.
    const Image& img =
        texture->image.hasPixels() || !pixels_ ? texture->image : pixels_->pixelsNow(*texture);
    if (!img.hasPixels()) {
        return e;  // remembered as nothing, so that it is not retried every frame
    }
    glGenTextures(1, &e.name);
    bindTexture(e.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // WebGL 1 samples pictures whose sides are not powers of two only with clamped edges and no
    // mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null reserves the storage without filling it; uploadRows() brings the pixels in, in bands if
    // need be.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    e.rows = img.height;
    if (PictureCoverage::worthMapping(img)) {
        e.coverage.begin(img.width, img.height);
    }
    return e;
}

// Uploads up to `rows` further rows and returns true when nothing is left to do, which includes a
// picture whose pixels are missing or of another height.
bool WebRenderer::uploadRows(CachedTexture& e, const Texture& texture, int rows) {
    if (e.rowsUploaded >= e.rows) {
        return true;
    }
    const Image& img =
        texture.image.hasPixels() || !pixels_ ? texture.image : pixels_->pixelsNow(texture);
    if (!img.hasPixels() || img.height != e.rows) {
        e.rowsUploaded = e.rows;  // nothing that fits to upload
        return true;
    }
    // With 1000 of 1024 rows uploaded and 64 asked for, the last band is 24 rows.
    const int n = std::min(rows, e.rows - e.rowsUploaded);
    const uint8_t* band = img.rgba.data() + size_t(e.rowsUploaded) * img.width * 4;
    bindTexture(e.name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, e.rowsUploaded, img.width, n, GL_RGBA, GL_UNSIGNED_BYTE,
                    band);
    e.coverage.addRows(band, e.rowsUploaded, n);
    e.rowsUploaded += n;
    if (e.rowsUploaded < e.rows) {
        return false;
    }
    if (pixels_) {
        // Called after the last row and not before, because the pixels may be freed once the
        // picture counts as uploaded.
        pixels_->uploaded(texture);  // the GL copy is the one drawn from now on
    }
    return true;
}

// Lets uploadAhead() send the picture in bands. Rows still missing when it is first drawn are sent
// at once by findVisibleParts().
bool WebRenderer::preload(const TexturePtr& texture, size_t& budget) {
    CachedTexture& e = entryFor(texture);
    return uploadAhead(e, texture->width(), budget,
                       [&](int rows) { return uploadRows(e, *texture, rows); });
}

void WebRenderer::bindTexture(unsigned name) {
    if (name != boundTexture_) {
        glBindTexture(GL_TEXTURE_2D, name);
        boundTexture_ = name;
    }
}

// Coming back from None sets the blend function again, so nothing depends on what was set before
// blending was turned off.
void WebRenderer::setBlend(Blend blend) {
    if (blend == blend_) {
        return;
    }
    if (blend == Blend::None) {
        glDisable(GL_BLEND);
    } else if (blend_ == Blend::None) {
        glEnable(GL_BLEND);
    }
    if (blend == Blend::Additive) {
        // Adds colour scaled by the source alpha, and leaves the destination's alpha as it is.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else if (blend == Blend::Alpha) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    blend_ = blend;
}

// The frame's vertices in one upload, then one call per batch.
void WebRenderer::drawBatches() {
    if (batches_.empty()) {
        return;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the colour bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    for (const Batch& b : batches_) {
        setBlend(b.blend);
        bindTexture(b.texture);
        // The last argument is a byte offset into the index buffer: a batch starting at quad 10
        // begins at 10 * 6 * 2 = 120.
        glDrawElements(GL_TRIANGLES, GLsizei(b.quads * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint16_t)));
    }
    vertices_.clear();
    batches_.clear();
}

void WebRenderer::addPieces(const RenderList& frame, const Parts::Part& part) {
    const DrawQuad& q = frame.quads[part.index];
    const unsigned texture = part.record->name;
    for (size_t i = part.first; i < part.first + part.count; ++i) {
        const QuadPiece& p = parts_.piece(i);
        // Flushes before the quad number is taken below, because drawBatches() empties the
        // vertices and numbering restarts at 0.
        if (vertices_.size() + 4 > kMaxQuadsPerDraw * 4) {
            drawBatches();
        }
        const size_t quad = vertices_.size() / 4;
        // Only neighbours in drawing order share a batch; gathering quads further apart by texture
        // would change what covers what.
        if (batches_.empty() || batches_.back().texture != texture ||
            batches_.back().blend != part.blend) {
            batches_.push_back(Batch{texture, part.blend, quad, 0});
        }
        ++batches_.back().quads;
        // Texture corners in the same order as `p.corners`, going round the quad as the index
        // pattern expects.
        const float uv[4][2] = {{p.u0, p.v0}, {p.u1, p.v0}, {p.u1, p.v1}, {p.u0, p.v1}};
        for (int c = 0; c < 4; ++c) {
            const Vec2 xy = view_.toOutput(p.corners[c]);
            vertices_.push_back(
                Vertex{xy.x, xy.y, uv[c][0], uv[c][1], q.color.r, q.color.g, q.color.b, q.color.a});
        }
    }
}

void WebRenderer::findVisibleParts(const RenderList& frame) {
    parts_.find(frame, 1.0f / view_.scale, [&](const DrawQuad& q) -> const CachedTexture* {
        CachedTexture& e = entryFor(q.texture);
        // Asks for the full height, so whatever preload() left over is uploaded before the quad is
        // drawn.
        uploadRows(e, *q.texture, e.rows);
        return e.name != 0 ? &e : nullptr;
    });
}

// Where the surface lies in the canvas, and each quad as it will be drawn there.
void WebRenderer::layOut(const RenderList& frame) {
    // Read for every frame, so a resized canvas shows up as a different FrameOutput and forces a
    // whole redraw.
    emscripten_webgl_get_drawing_buffer_size(context_, &outW_, &outH_);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
    // An element without a width would divide by zero; it gets a factor of 1.
    cssToPixels_ = cssW > 0 ? float(outW_ / cssW) : 1.0f;
    // The whole surface, centred in the canvas without stretching; nothing is drawn
    // outside it.
    view_ = SurfaceView::fit(frame.surface, outW_, outH_);
    layOutQuads(frame, view_, next_);
}

void WebRenderer::scissor(const PixelRect& r) {
    // On an output 600 high, rows 10 to 30 from the top become y = 570 with height 20.
    glScissor(r.x0, outH_ - r.y1, r.x1 - r.x0, r.y1 - r.y0);  // GL counts rows from the bottom
}

// Draws the parts of the frame's quads that touch `area`, over its clear colour.
void WebRenderer::drawArea(const RenderList& frame, const PixelRect& area) {
    // Set before clearing, since glClear obeys the scissor too and would otherwise wipe the rest
    // of the kept frame.
    scissor(area);
    glClearColor(frame.clearColor.r / 255.0f, frame.clearColor.g / 255.0f,
                 frame.clearColor.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto& parts = parts_.parts();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // `index` counts both the frame's quads and the boxes in `next_`, so layOut() must have
        // run for this same frame.
        if (next_[it->index].box.overlaps(area)) {
            addPieces(frame, *it);  // from the bottom up
        }
    }
    // Flushed before returning: quads left waiting would be drawn under the next area's scissor.
    drawBatches();
}

// Needs layOut() first, for `outW_`, `outH_`, `view_` and `next_`; without `whole` it also needs
// `changed_` filled.
void WebRenderer::draw(const RenderList& frame, bool whole) {
    ++frameNumber_;
    glViewport(0, 0, outW_, outH_);
    glUniform2f(surfaceUniform_, float(outW_), float(outH_));
    findVisibleParts(frame);
    glEnable(GL_SCISSOR_TEST);
    if (whole) {
        // The surface leaves part of the canvas free, so the bars are painted with the scissor
        // off, as they lie outside it. The cast keeps the product in 64 bits.
        if (view_.inside.area() < int64_t(outW_) * outH_) {
            glDisable(GL_SCISSOR_TEST);
            constexpr Color3B bars = SurfaceView::kBarColor;
            glClearColor(bars.r / 255.0f, bars.g / 255.0f, bars.b / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
        }
        drawArea(frame, view_.inside);
    } else {
        for (const PixelRect& area : changed_) {
            drawArea(frame, area);
        }
    }
    // Swapped after drawing, because drawArea() still reads `next_`.
    shown_.swap(next_);
    shownOutput_ = FrameOutput{outW_, outH_, view_.surface, frame.clearColor};
    if (frameNumber_ % kEvictEveryFrames == 0) {
        evict();
    }
}

void WebRenderer::present(const RenderList& frame) {
    if (lost_) {
        return;  // nothing can be drawn until the context is back
    }
    layOut(frame);
    const FrameOutput now{outW_, outH_, view_.surface, frame.clearColor};
    // The canvas keeps the frame it shows: only what changed since is drawn again, and
    // nothing when nothing changed.
    changed_.clear();
    // True when size, placement or clear colour differ, and when `shownOutput_` is empty, as after
    // a restored context.
    bool whole = shownOutput_ != now;
    if (!whole) {
        addChanges(shown_, next_, changed_);
        if (changed_.empty()) {
            ++framesSkipped_;
            return;
        }
        // With a surface of 1,000,000 pixels, 500,000 changed ones are drawn area by area, while
        // 700,000 lead to one whole draw.
        whole = double(changed_.area()) > kMostOfTheFrame * double(view_.inside.area());
    }
    draw(frame, whole);
}

bool WebRenderer::screenshot(const RenderList& frame, const std::string& path, std::string& error) {
    if (lost_) {
        error = "the drawing context is lost";
        return false;
    }
    layOut(frame);
    // Drawn whole, so the picture read back does not depend on what was shown. The canvas now
    // shows this frame, and the next present() compares with it.
    draw(frame, true);
    const int w = outW_, h = outH_;
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run bottom to top.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends towards the middle: with h = 5, rows 0 and 4, then 1 and 3, while
    // row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = image.rgba.data() + row * y;
        uint8_t* b = image.rgba.data() + row * (h - 1 - y);
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    return writePng(image, path, error);
}

void WebRenderer::evict() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A live picture stays uploaded: its pixels may have been freed once it was.
        if (it->second.source.expired()) {
            // GL may give a deleted name to a new texture; with the old value kept, bindTexture()
            // would skip binding it.
            if (it->second.name == boundTexture_) {
                boundTexture_ = 0;
            }
            glDeleteTextures(1, &it->second.name);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace mx
