/*
 * Runs the game inside the calling process. The constructor settles the folders and the backend,
 * installs the director and listens to its events; the destructor undoes this in reverse. Frames,
 * keys and host replies go through the molarix_ host functions, while touches go straight to the
 * director. Each event lands in record(), which files it twice: in a list that takeEvents()
 * empties and in a history that hostMessages() searches. The director is looked up afresh on each
 * use, since it belongs to the process and not to this object.
 */
#include "harness/Harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/backend/sdl/SdlWindow.h"
#include "game/shell/NativeHost.h"
#include "game/shell/ScreenRegistry.h"
#include "harness/Backends.h"
#include "harness/Playthrough.h"

namespace molarix {
namespace {

std::string makeTempDir() {
    // mkdtemp writes the chosen name over the six X's in this buffer, so the pattern must be a
    // string of its own. The result is empty if no folder could be made.
    std::string pattern = (std::filesystem::temp_directory_path() / "molarix-data-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

}  // namespace

std::string builtContentDir() {
    return MOLARIX_BUILT_CONTENT_DIR;
}

Harness::Harness(HarnessOptions options) : options_(std::move(options)) {
    contentDir_ = options_.contentDir.empty() ? builtContentDir() : options_.contentDir;
    dataDir_ = options_.dataDir;
    // Only a folder made here is marked as owned; one given by the caller survives the destructor.
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir();
        ownsDataDir_ = true;
    }
    mx::DirectorConfig config;
    if (options_.window) {
        std::string error;
        window_ = mx::SdlWindow::create(options_.windowWidth, options_.windowHeight, error);
        if (!window_) {
            fprintf(stderr, "[host] no window, running without one: %s\n", error.c_str());
        }
    }
    // If the window could not be opened, the run falls through to the other branch, where
    // options_.sdlRenderer decides whether anything is drawn.
    if (window_) {
        config = makeWindowConfig(contentDir_, dataDir_, *window_, options_.sound);
    } else {
        BackendChoice choice;
        choice.sdlRenderer = options_.sdlRenderer;
        choice.sound = options_.sound;
        config = makeDirectorConfig(contentDir_, dataDir_, choice);
    }
    config.seed = options_.seed;
    config.promoServer = options_.promoServer;
    config.http = options_.http;
    config.quietLog = options_.quiet;
    config.verboseLog = options_.echoLog;
    config.logFile = options_.logFile;
    config.storeVfs = options_.storeVfs;
    // Standard output belongs to whoever drives the harness.
    config.stdoutToStderr = true;
    mx::Director& director = mx::Director::install(std::move(config));
    // The listener holds a bare `this`, so the director must be gone before the harness is.
    director.events().setListener([this](const mx::Event& e) { record(e); });
    molarix_set_message_callback(nullptr, nullptr);
}

Harness::~Harness() {
    // The order matters: a window renderer held by the director still calls into the window when
    // it is destroyed, so the window must outlive the director. The data folder goes last.
    mx::Director::uninstall();
    window_.reset();
    if (ownsDataDir_ && !dataDir_.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void Harness::record(const mx::Event& e) {
    TimedEvent timed{time(), e};
    if (options_.historyLimit > 0) {
        // Rounding up matters for small limits: with a limit of 1 the single old event is dropped,
        // (1 + 1) / 2 = 1, before the new one goes in. With a limit of 5, three go and two stay.
        if (all_.size() >= options_.historyLimit) {
            // The older half goes at once, so dropping costs little per event.
            all_.erase(all_.begin(), all_.begin() + long(all_.size() + 1) / 2);
        }
        all_.push_back(timed);
    }
    pending_.push_back(std::move(timed));
}

void Harness::launch(int width, int height) {
    // The clock's zero is taken only while there is no view yet, so a repeated launch does not
    // shift the times of later events.
    if (!director().hasView()) {
        launchTime_ = director().time();
    }
    molarix_native_init(width, height);
}

void Harness::stepFrames(int frames) {
    // The end is checked before each frame, so a game that ends midway leaves the remaining frames
    // unrun.
    for (int i = 0; i < frames && !ended(); ++i) {
        pumpWindow();
        molarix_run_frame();
    }
}

void Harness::step(double seconds) {
    const double interval = director().getAnimationInterval();
    // Rounds up to whole frames. The small allowance absorbs floating-point error: at 1/60 s a
    // frame, 0.5 s is 30 frames even if the division gives slightly more than 30, while 0.51 s
    // (30.6) gives 31.
    stepFrames(int(std::ceil(seconds / interval - 1e-6)));
}

void Harness::touch(mx::TouchPhase phase, float x, float y, int id) {
    director().handleTouches(phase, {{id, {x, y}}});
}

void Harness::drag(mx::Vec2 from, mx::Vec2 to, int steps) {
    touch(mx::TouchPhase::Began, from.x, from.y);
    // A frame runs before each move and one more before the end, so the game sees every position
    // separately. With 4 steps from x = 0 to 100 the moves land on 25, 50, 75 and 100. With no
    // steps the loop, and its division, is skipped.
    for (int i = 1; i <= steps; ++i) {
        float f = float(i) / float(steps);
        stepFrames(1);
        touch(mx::TouchPhase::Moved, from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
    }
    stepFrames(1);
    touch(mx::TouchPhase::Ended, to.x, to.y);
}

// A shown window must keep answering its system; its input is not the game's here.
void Harness::pumpWindow() {
    struct Ignore : mx::SdlWindow::Handler {
        void pointer(mx::TouchPhase, mx::PointerId, float, float) override {}
        void backKey() override {}
        void background() override {}
        void foreground() override {}
        void quit() override {}
    } ignore;
    if (window_) {
        window_->poll(ignore);
    }
}

void Harness::back() {
    molarix_back_key();
}

void Harness::background() {
    molarix_did_enter_background();
}

void Harness::foreground() {
    molarix_will_enter_foreground();
}

bool Harness::hostReply(const std::string& json) {
    return molarix_host_reply(json.c_str()) != 0;
}

void Harness::open(ScreenId id) {
    director().replaceScene(makeScene(id));
}

double Harness::time() const {
    mx::Director* d = mx::Director::current();
    // Before launch launchTime_ is 0, so events recorded during setup carry the director's own
    // time.
    return d ? d->time() - launchTime_ : 0.0;
}

mx::Director& Harness::director() {
    return mx::Director::get();
}

bool Harness::ended() const {
    mx::Director* d = mx::Director::current();
    return d && d->hasEnded();
}

std::vector<TimedEvent> Harness::takeEvents() {
    std::vector<TimedEvent> out;
    out.swap(pending_);
    return out;
}

std::vector<std::string> Harness::hostMessages(const std::string& name) const {
    std::vector<std::string> out;
    // Reads the history, not the pending list: messages already dropped by the history limit are
    // not found, and a limit of 0 finds none.
    for (const TimedEvent& e : all_) {
        const std::string* n = e.event.field("name");
        const std::string* json = e.event.field("json");
        if (e.event.type == "host" && n && *n == name && json) {
            out.push_back(*json);
        }
    }
    return out;
}

std::string Harness::sceneName() const {
    mx::Director* d = mx::Director::current();
    mx::Scene* scene = d ? d->getRunningScene() : nullptr;
    return scene ? scene->className() : std::string();
}

std::vector<mx::Node*> Harness::findTexture(const std::string& file) const {
    return play::findShowing(file);
}

mx::Vec2 Harness::viewCenter(const mx::Node* node) const {
    mx::Size size = node->getContentSize();
    // The centre is taken in the node's own space and then carried through world to view
    // coordinates, the ones touch() and drag() expect.
    mx::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
    return mx::Director::get().convertToView(world);
}

}  // namespace molarix
