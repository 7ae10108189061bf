// Harness: the game run in-process under full control: launch, time stepping,
// touches in view coordinates, the back key, background and foreground, host
// replies, and a record of everything the engine reported. The tests and the
// automation driver both stand on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Events.h"
#include "game/shell/ScreenId.h"

namespace mx {
class SdlWindow;
}

namespace molarix {

struct HarnessOptions {
    std::string contentDir;  // empty: the built content folder
    std::string dataDir;     // empty: a fresh temporary folder, removed afterwards
    std::optional<uint64_t> seed = 1;
    bool sdlRenderer = false;  // draw through SDL (needed for screenshots)
    bool window = false;       // draw into a real window (input still comes from the caller)
    int windowWidth = 768;     // the window's size in window units
    int windowHeight = 1024;
    bool sound = false;       // play sound through the sound card
    std::string promoServer;  // the promotion server's base address
    mx::HttpOptions http;     // the HTTP client's bounds
    bool echoLog = false;     // debug lines to standard error too (warnings always go there)
    std::string logFile;      // warnings and errors are appended here too (empty: none)
    bool quiet = false;       // nothing on standard error (runs that provoke warnings)
    std::string storeVfs;     // tests: the SQLite file system under the store
    // Events kept for allEvents() and hostMessages(); a long run that takes its events
    // as they come keeps none, so that its memory stays flat.
    size_t historyLimit = SIZE_MAX;
};

struct TimedEvent {
    double t = 0;
    mx::Event event;
};

class Harness {
  public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The host's native initialisation with the surface size; a second call changes nothing.
    void launch(int width = 768, int height = 1024);
    void stepFrames(int frames);
    // Runs whole frames until `seconds` of game time have passed.
    void step(double seconds);
    // One touch in view coordinates (origin top left).
    void touch(mx::TouchPhase phase, float x, float y, int id = 0);
    // Began at `from`, `steps` moves along the line one frame apart, ended at `to`.
    void drag(mx::Vec2 from, mx::Vec2 to, int steps);
    void back();
    void background();
    void foreground();
    // Returns whether the text was a reply the game could read.
    bool hostReply(const std::string& json);
    // Asks for a new screen of this id in place of the running one, as a screen
    // change of the game itself: it runs from the next frame on.
    void open(ScreenId id);

    // Seconds of game time since launch.
    double time() const;
    mx::Director& director();
    const std::string& dataDir() const { return dataDir_; }
    const std::string& contentDir() const { return contentDir_; }
    bool ended() const;
    // Whether the game draws into a real window.
    bool hasWindow() const { return window_ != nullptr; }

    // Everything reported since the last takeEvents().
    std::vector<TimedEvent> takeEvents();
    // Everything reported since launch (not cleared by takeEvents), or the latest
    // events up to the options' history limit.
    const std::vector<TimedEvent>& allEvents() const { return all_; }
    // The host messages of a name since launch, as their envelopes.
    std::vector<std::string> hostMessages(const std::string& name) const;
    // The running scene's class name ("" before launch).
    std::string sceneName() const;

    // The running screen layer (the scene's first child) as T, or null.
    template <class T>
    T* screen() const {
        mx::Scene* scene = mx::Director::get().getRunningScene();
        if (!scene || scene->getChildren().empty()) {
            return nullptr;
        }
        return dynamic_cast<T*>(scene->getChildren().front().get());
    }
    // Nodes of the running scene showing `file` (a button counts once, as the button).
    std::vector<mx::Node*> findTexture(const std::string& file) const;
    // A node's centre in view coordinates.
    mx::Vec2 viewCenter(const mx::Node* node) const;

  private:
    void record(const mx::Event& e);
    void pumpWindow();
    std::unique_ptr<mx::SdlWindow> window_;
    HarnessOptions options_;
    std::string contentDir_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    double launchTime_ = 0;
    std::vector<TimedEvent> pending_;
    std::vector<TimedEvent> all_;
};

// The built content folder (set at build time).
std::string builtContentDir();

}  // namespace molarix
