#include "harness/Backends.h"

#include <cstdio>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/backend/sdl/SdlWindow.h"

namespace molarix {
namespace {

// Draws into the window's renderer, which the window owns. The window and its
// renderer may come after the director is installed (the host sets the game up
// meanwhile); until the renderer exists nothing is drawn or uploaded, and the window
// is not looked at before the first frame.
class WindowRenderer final : public mx::Renderer {
  public:
    explicit WindowRenderer(WindowToCome window) : window_(std::move(window)) {}
    ~WindowRenderer() override {
        if (bound_) {
            target().setPixelSource(nullptr);
        }
    }
    void present(const mx::RenderList& frame) override {
        if (bind()) {
            target().present(frame);
        }
    }
    bool preload(const mx::TexturePtr& texture, size_t& budget) override {
        return bind() && target().preload(texture, budget);
    }
    void setPixelSource(mx::PixelSource* source) override {
        source_ = source;
        if (bound_) {
            target().setPixelSource(source);
        }
    }
    bool screenshot(const mx::RenderList& frame, const std::string& path,
                    std::string& error) override {
        if (!bind()) {
            error = "the window has no renderer yet";
            return false;
        }
        return target().screenshot(frame, path, error);
    }

  private:
    mx::SdlRenderer& target() { return window_()->renderer(); }
    // Hands the pixel source on once the window's renderer exists.
    bool bind() {
        if (!bound_) {
            mx::SdlWindow* window = window_();
            if (window && window->hasRenderer()) {
                bound_ = true;
                target().setPixelSource(source_);
            }
        }
        return bound_;
    }

    WindowToCome window_;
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
    // Here the text library is loaded before the game starts, not at its first text (a
    // screen change of a measured run).
    mx::preloadTextLibrary();
    mx::DirectorConfig config = mx::makeHeadlessConfig(headlessOptions(contentDir, dataDir));
    if (choice.sdlRenderer) {
        std::string error;
        constexpr int kWidth = 768, kHeight = 1024;
        // Drawn as the game's own window of this size draws it.
        mx::SdlWindow::fitSoftwareRasteriser(kWidth, kHeight);
        if (auto renderer = mx::SdlRenderer::offscreen({kWidth, kHeight}, error)) {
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
    mx::preloadTextLibrary();
    return makeWindowConfig(contentDir, dataDir, WindowToCome([&window] { return &window; }),
                            sound);
}

mx::DirectorConfig makeWindowConfig(const std::string& contentDir, const std::string& dataDir,
                                    WindowToCome window, bool sound) {
    mx::DirectorConfig config = mx::makeHeadlessConfig(headlessOptions(contentDir, dataDir));
    config.renderer = std::make_unique<WindowRenderer>(std::move(window));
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
