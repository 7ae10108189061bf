#include "harness/Backends.h"

#include <cstdio>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"

namespace molarix {
namespace {

// Draws into the window's renderer, which the window owns. The window may get its
// renderer after the director is installed (the host loads meanwhile); until then
// nothing is drawn or uploaded.
class WindowRenderer final : public mx::Renderer {
  public:
    explicit WindowRenderer(mx::SdlWindow& window) : window_(window) {}
    ~WindowRenderer() override {
        if (bound_) {
            window_.renderer().setPixelSource(nullptr);
        }
    }
    void present(const mx::RenderList& frame) override {
        if (bind()) {
            window_.renderer().present(frame);
        }
    }
    bool preload(const mx::TexturePtr& texture, size_t& budget) override {
        return bind() && window_.renderer().preload(texture, budget);
    }
    void setPixelSource(mx::PixelSource* source) override {
        source_ = source;
        if (bind()) {
            window_.renderer().setPixelSource(source);
        }
    }
    bool screenshot(const mx::RenderList& frame, const std::string& path,
                    std::string& error) override {
        if (!bind()) {
            error = "the window has no renderer yet";
            return false;
        }
        return window_.renderer().screenshot(frame, path, error);
    }

  private:
    // Hands the pixel source on once the window's renderer exists.
    bool bind() {
        if (!bound_ && window_.hasRenderer()) {
            bound_ = true;
            window_.renderer().setPixelSource(source_);
        }
        return bound_;
    }

    mx::SdlWindow& window_;
    mx::PixelSource* source_ = nullptr;
    bool bound_ = false;
};

mx::HeadlessOptions headlessOptions(const std::string& contentDir, const std::string& dataDir) {
    mx::HeadlessOptions options;
    options.contentDir = contentDir;
    options.writableDir = dataDir;
    return options;
}

}  // namespace

mx::DirectorConfig makeDirectorConfig(const std::string& contentDir, const std::string& dataDir,
                                      const BackendChoice& choice) {
    mx::DirectorConfig config = mx::makeHeadlessConfig(headlessOptions(contentDir, dataDir));
    if (choice.sdlRenderer) {
        std::string error;
        if (auto renderer = mx::SdlRenderer::offscreen({768, 1024}, error)) {
            config.renderer = std::move(renderer);
            config.decoder = mx::makeThreadedDecoder(mx::makePngCodec());
        } else {
            fprintf(stderr, "[host] no offscreen renderer, drawing nothing: %s\n", error.c_str());
        }
    }
    if (choice.sound) {
        config.audio = std::make_unique<mx::SdlAudio>();
    }
    return config;
}

mx::DirectorConfig makeWindowConfig(const std::string& contentDir, const std::string& dataDir,
                                    mx::SdlWindow& window, bool sound) {
    mx::DirectorConfig config = mx::makeHeadlessConfig(headlessOptions(contentDir, dataDir));
    config.renderer = std::make_unique<WindowRenderer>(window);
    config.decoder = mx::makeThreadedDecoder(mx::makePngCodec());
    if (sound) {
        config.audio = std::make_unique<mx::SdlAudio>();
    }
    return config;
}

std::unique_ptr<mx::Renderer> makeOffscreenRenderer(int width, int height) {
    std::string error;
    auto renderer = mx::SdlRenderer::offscreen({float(width), float(height)}, error);
    if (!renderer) {
        fprintf(stderr, "[host] no offscreen renderer: %s\n", error.c_str());
    }
    return renderer;
}

}  // namespace molarix
