#include "engine/backend/web/WebRenderer.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>

#include "engine/backend/web/WebImageCodec.h"

namespace mx {
namespace {

constexpr uint64_t kEvictEveryFrames = 120;
constexpr size_t kMaxQuadsPerDraw = 16000;  // 16-bit indices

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
    attributes.alpha = false;
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true;  // screenshots read the last frame
    attributes.majorVersion = 1;
    const int context = emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) {
        error = "the browser gives no WebGL context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebRenderer> renderer(new WebRenderer());
    renderer->context_ = context;
    if (!renderer->start(error)) {
        return nullptr;
    }
    return renderer;
}

WebRenderer::~WebRenderer() {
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
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);
    glGenBuffers(1, &buffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnable(GL_BLEND);
    return true;
}

Vec2 WebRenderer::canvasToSurface(Vec2 canvas) const {
    return {(canvas.x * cssToPixels_ - viewOffset_.x) / viewScale_,
            (canvas.y * cssToPixels_ - viewOffset_.y) / viewScale_};
}

unsigned WebRenderer::textureFor(const TexturePtr& texture) {
    auto it = textures_.find(texture->id);
    if (it != textures_.end()) {
        return it->second.name;
    }
    // The pixels may still be decoding or already freed: the texture cache has them.
    const Image& img =
        texture->image.hasPixels() || !pixels_ ? texture->image : pixels_->pixelsNow(*texture);
    GLuint name = 0;
    if (img.hasPixels()) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
    }
    // A failed upload is remembered as 0 so that it is not retried every frame.
    textures_[texture->id] = CachedTexture{name, texture};
    return name;
}

void WebRenderer::flush(unsigned texture, Blend blend) {
    if (indices_.empty()) {
        return;
    }
    if (blend == Blend::None) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
    }
    if (blend == Blend::Additive) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else if (blend == Blend::Alpha) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint16_t)),
                 indices_.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    vertices_.clear();
    indices_.clear();
}

void WebRenderer::draw(const RenderList& frame) {
    ++frameNumber_;
    int outW = 0, outH = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &outW, &outH);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    cssToPixels_ = cssW > 0 ? float(outW / cssW) : 1.0f;
    const float surfW = frame.surface.width > 0 ? frame.surface.width : float(outW);
    const float surfH = frame.surface.height > 0 ? frame.surface.height : float(outH);
    // The whole surface, centred in the canvas without stretching; nothing is drawn
    // outside it.
    const float scale = std::min(float(outW) / surfW, float(outH) / surfH);
    viewScale_ = scale;
    viewOffset_ = {(float(outW) - surfW * scale) / 2, (float(outH) - surfH * scale) / 2};

    glViewport(0, 0, outW, outH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(int(viewOffset_.x), int(viewOffset_.y), int(surfW * scale + 0.5f),
              int(surfH * scale + 0.5f));
    glClearColor(frame.clearColor.r / 255.0f, frame.clearColor.g / 255.0f,
                 frame.clearColor.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUniform2f(surfaceUniform_, float(outW), float(outH));

    unsigned batchTexture = 0;
    Blend batchBlend = Blend::Alpha;
    for (const DrawQuad& q : frame.quads) {
        if (!q.texture) {
            continue;
        }
        const unsigned t = textureFor(q.texture);
        if (t == 0) {
            continue;
        }
        // An opaque picture drawn fully opaque covers what is below: no blending, which
        // a browser drawing on the CPU does much faster.
        const Blend blend = q.blend == BlendMode::Additive                ? Blend::Additive
                            : q.color.a == 255 && q.texture->image.opaque ? Blend::None
                                                                          : Blend::Alpha;
        if (t != batchTexture || blend != batchBlend || vertices_.size() >= kMaxQuadsPerDraw * 4) {
            flush(batchTexture, batchBlend);
            batchTexture = t;
            batchBlend = blend;
        }
        const float uv[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
        const auto base = uint16_t(vertices_.size());
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = q.corners[i];
            vertices_.push_back(Vertex{viewOffset_.x + p.x * scale,
                                       viewOffset_.y + (surfH - p.y) * scale, uv[i][0], uv[i][1],
                                       q.color.r, q.color.g, q.color.b, q.color.a});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices_.push_back(uint16_t(base + i));
        }
    }
    flush(batchTexture, batchBlend);
    if (frameNumber_ % kEvictEveryFrames == 0) {
        evict();
    }
}

void WebRenderer::present(const RenderList& frame) {
    draw(frame);
}

bool WebRenderer::screenshot(const RenderList& frame, const std::string& path, std::string& error) {
    draw(frame);
    int w = 0, h = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &w, &h);
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run bottom to top.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> swap(row);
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
            glDeleteTextures(1, &it->second.name);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace mx
