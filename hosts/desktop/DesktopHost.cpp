#include "hosts/desktop/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Director.h"
#include "engine/services/Files.h"
#include "game/shell/NativeHost.h"
#include "harness/Backends.h"
#include "harness/Harness.h"
#include "hosts/desktop/Autoplay.h"
#include "hosts/desktop/SetUpThread.h"
#include "hosts/desktop/WindowSession.h"

namespace molarix {
namespace {

constexpr const char* kDeviceRequest = "getInformationOfDevice";

std::string dataDirOf(const Options& o) {
    return o.dataDir.empty() ? mx::Files::defaultWritableDir() : o.dataDir;
}

// The bot plays from a first launch on a folder of its own, unless one is given: it
// must never advance a child's stored progress.
class AutoplayData {
  public:
    explicit AutoplayData(const Options& o) {
        if (o.autoplay && o.dataDir.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "molarix-autoplay-XXXXXX").string();
            if (mkdtemp(pattern.data())) {
                made_ = pattern;
            }
        }
    }
    ~AutoplayData() {
        std::error_code ec;
        if (!made_.empty()) {
            std::filesystem::remove_all(made_, ec);
        }
    }
    // The folder to play on: the bot's own, or the one the options name.
    std::string dir(const Options& o) const { return made_.empty() ? dataDirOf(o) : made_; }

  private:
    std::string made_;
};

// What the set-up thread makes for the main thread: the window's session (none
// without a window) and the sound device, which opens once the first frame is shown.
struct SetUpGame {
    std::unique_ptr<WindowSession> session;
    mx::SdlAudio* audio = nullptr;  // owned by the director
};

AutoplayOptions autoplayOptions(const Options& o) {
    AutoplayOptions a;
    a.visits = o.visits;
    return a;
}

// The window keeps the reference layout's 3:4 portrait shape and fits the display.
void fitWindow(const Options& o, int& w, int& h) {
    w = o.width;
    h = o.height;
    int dw = 0, dh = 0;
    if (o.sizeGiven || !mx::SdlWindow::usableDisplaySize(dw, dh)) {
        return;
    }
    if (h > dh * 9 / 10) {
        h = dh * 9 / 10;
        w = h * 3 / 4;
    }
}

}  // namespace

std::string contentDirOf(const Options& o) {
    return o.contentDir.empty() ? mx::Files::defaultContentDir() : o.contentDir;
}

bool isDeviceRequest(const std::string& json) {
    return json.find(std::string("\"calling_method_name\":\"") + kDeviceRequest + "\"") !=
           std::string::npos;
}

// The game reads nothing of the answer, so the host tells nothing about the device.
std::string deviceInformationReply() {
    return R"({"calling_method_name":"getInformationOfDevice","calling_method_params":{}})";
}

mx::Size portraitSurface(mx::Size pixels) {
    const float w = std::min(pixels.width, std::floor(pixels.height * 3 / 4));
    const float h = std::min(pixels.height, std::floor(pixels.width * 4 / 3));
    return {std::max(1.0f, w), std::max(1.0f, h)};
}

int runWindow(const Options& options, bool& noDisplay) {
    const mx::SdlVideo video;  // through the display's size and the window's life
    int w = 0, h = 0;
    fitWindow(options, w, h);
    // Before GL starts, and before the set-up thread below runs.
    mx::SdlWindow::fitSoftwareRasteriser(w, h);
    SessionSettings settings;
    settings.links = {options.moreGamesUrl, options.privacyUrl};
    settings.verbose = options.verbose;
    settings.gateSeed = options.seed ? *options.seed : std::random_device{}();

    // While the main thread opens the window and creates its renderer, a helper
    // thread sets the game up (its log file, the stored progress, the picture
    // workers) and, once the window is open and the drawing surface's size known,
    // builds the title, whose pictures then decode on the workers.
    AutoplayData autoplayData(options);
    std::unique_ptr<mx::SdlWindow> window;
    using StartUp = SetUpThread<std::optional<mx::Size>, SetUpGame>;  // nothing: no window
    StartUp setUp([&](const StartUp::HandOver& surface) {
        SetUpGame game;
        mx::DirectorConfig config =
            makeWindowConfig(contentDirOf(options), autoplayData.dir(options),
                             WindowToCome([&window] { return window.get(); }), false);
        // The sound device opens once the first frame is shown; the title's music
        // starts then.
        auto sound = std::make_unique<mx::SdlAudio>(mx::SdlAudio::Opening::Later);
        game.audio = sound.get();
        config.audio = std::move(sound);
        config.seed = options.seed;
        config.promoServer = options.promoServer;
        config.quietLog = false;
        config.logFile = mx::Log::defaultFile();
        // In a window the game's debug lines are for developers only.
        config.verboseLog = options.verbose;
        mx::Director::install(std::move(config));
        if (const std::optional<mx::Size>& size = surface.get()) {
            game.session = std::make_unique<WindowSession>(*window, *size, settings);
            game.session->start();
        }
        return game;
    });
    std::string error;
    window = mx::SdlWindow::open(w, h, error);
    std::optional<mx::Size> surface;
    if (window) {
        surface = portraitSurface(window->pixelSize());
        std::fprintf(stderr, "molarix: playing on a %dx%d surface\n", int(surface->width),
                     int(surface->height));
    }
    setUp.handOver(surface);
    const bool drawn = window && window->createRenderer(error);
    SetUpGame game = setUp.join();
    mx::Director::get().becomeGameThread();
    if (!drawn) {
        game.session.reset();
        mx::Director::uninstall();
        noDisplay = true;
        std::fprintf(stderr, "molarix: no window (%s)\n", error.c_str());
        return 1;
    }
    WindowSession* session = game.session.get();
    mx::SdlAudio* audio = game.audio;
    std::unique_ptr<Autoplay> bot;
    if (options.autoplay) {
        bot = std::make_unique<Autoplay>(autoplayOptions(options));
    }
    bool shownOnce = false;
    std::jthread textLibrary;  // joined when the window closes
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const double interval = mx::Director::get().getAnimationInterval();
    while (!session->quitting() && !molarix_has_ended() && !(bot && bot->done())) {
        const Uint64 start = SDL_GetPerformanceCounter();
        if (!window->poll(*session)) {
            break;
        }
        session->runFrame();
        if (!shownOnce) {
            // Once the first frame is shown: later frames wait for the display's refresh
            // (without one, the frame timer below paces them), sound starts, and the text
            // library is loaded ahead of the first text.
            shownOnce = true;
            window->renderer().setVsync(true);
            audio->open();
            textLibrary = std::jthread(mx::preloadTextLibrary);
        }
        if (bot) {
            bot->update();
        }
        const double spent = double(SDL_GetPerformanceCounter() - start) / double(frequency);
        if (spent < interval) {
            SDL_Delay(Uint32((interval - spent) * 1000.0));
        }
    }
    const int status = bot ? bot->runEnded() : 0;
    bot.reset();
    mx::Director::uninstall();
    return status;
}

int runHeadless(const Options& options) {
    HarnessOptions ho;
    ho.contentDir = contentDirOf(options);
    // Empty for the bot: a fresh folder of its own.
    ho.dataDir = options.autoplay && options.dataDir.empty() ? std::string() : dataDirOf(options);
    ho.seed = options.seed;
    ho.promoServer = options.promoServer;
    ho.sdlRenderer = !options.screenshotDir.empty();
    ho.logFile = mx::Log::defaultFile();
    ho.historyLimit = 0;  // the events are taken each frame
    Harness harness(ho);
    harness.launch(options.width, options.height);

    std::unique_ptr<Autoplay> bot;
    if (options.autoplay) {
        bot = std::make_unique<Autoplay>(autoplayOptions(options));
    }
    // The bot's lines own standard output; the host messages go beside the screens.
    std::FILE* messages = bot ? stderr : stdout;
    if (!options.screenshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.screenshotDir, ec);
    }
    int shots = 0;
    auto shoot = [&](const std::string& scene) {
        mx::Renderer* renderer = harness.director().renderer();
        if (!renderer || options.screenshotDir.empty()) {
            return;
        }
        char name[64];
        std::snprintf(name, sizeof name, "%02d-%s.png", ++shots, scene.c_str());
        mx::RenderList frame;
        harness.director().buildFrame(frame);
        std::string error;
        std::string path = options.screenshotDir + "/" + name;
        if (!renderer->screenshot(frame, path, error)) {
            std::fprintf(stderr, "molarix: screenshot %s failed: %s\n", path.c_str(),
                         error.c_str());
        }
    };

    const int frames = int(options.seconds / harness.director().getAnimationInterval());
    std::string pendingShot;
    double shotAt = 0;
    // The bot plays until its visits are done; each of its screens has a time limit.
    for (int i = 0; (bot ? !bot->done() : i < frames) && !harness.ended(); ++i) {
        harness.stepFrames(1);
        for (const TimedEvent& e : harness.takeEvents()) {
            if (e.event.type == "host") {
                const std::string& json = *e.event.field("json");
                std::fprintf(messages, "%s\n", json.c_str());
                std::fflush(messages);
                if (isDeviceRequest(json)) {
                    harness.hostReply(deviceInformationReply());
                }
            } else if (e.event.type == "scene") {
                std::fprintf(stderr, "[%7.2f] screen %s\n", e.t, e.event.field("name")->c_str());
                pendingShot = *e.event.field("name");
                shotAt = e.t + 1.2;  // once the screen's entry moves have played
            }
        }
        if (!pendingShot.empty() && harness.time() >= shotAt) {
            shoot(pendingShot);
            pendingShot.clear();
        }
        if (bot) {
            bot->update();
        }
    }
    std::fflush(stdout);
    return bot ? bot->runEnded() : 0;
}

}  // namespace molarix
