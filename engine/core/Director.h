// Director: runs one scene at a time, replaces it at once or through a fade, owns
// the frame loop and hands out the engine's services. It is the one piece of
// global state: the host installs it once (tests install a fresh one per case).
//
// A frame, in order: host replies and HTTP completions are delivered; due timers
// run; actions step; a pending scene change takes effect; the frame is drawn.
// While the frame loop is stopped (background) no time passes.
//
// Scene changes: the incoming scene runs from the moment the change is asked for;
// the outgoing one is paused (and still drawn while a fade hides it). Touches and
// the back key are ignored during a fade. Only the first change asked for in a
// frame is taken; the first one asked for during a fade (it can only come from the
// incoming scene, the outgoing one being paused) follows when the fade ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/RenderList.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextPictures.h"
#include "engine/core/TextureCache.h"
#include "engine/services/Audio.h"
#include "engine/services/Files.h"
#include "engine/services/HostBridge.h"
#include "engine/services/HttpClient.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/services/Store.h"

namespace mx {

struct DirectorConfig {
    std::string contentDir;
    std::string writableDir;
    std::string storeFile = "settings.sqlite";
    std::string storeVfs;  // tests: the SQLite file system the store uses (empty: the real one)
    std::optional<uint64_t> seed;
    std::unique_ptr<AudioDevice> audio;  // required
    std::unique_ptr<ImageCodec> images;  // required
    // Decodes pictures ahead of need (null: on the game thread, one per frame).
    std::unique_ptr<PictureDecoder> decoder;
    std::unique_ptr<TextRasterizer> text;  // required
    std::unique_ptr<Renderer> renderer;    // null: nothing is drawn (headless)
    HttpOptions http;
    // The promotion server's base address (a setting of the host; empty: none).
    std::string promoServer;
    bool quietLog = false;   // tests: log lines go to the event sink only
    bool verboseLog = true;  // debug lines to standard error too
    std::string logFile;     // warnings and errors are appended here (empty: none)
    bool stdoutToStderr = false;
};

struct TouchInput {
    int id = 0;
    Vec2 view;  // origin top left, y down
};

enum class TouchPhase { Began, Moved, Ended };

class Director {
  public:
    // The installed director; installing a new one replaces (and destroys) the old.
    static Director& get();
    static Director* current();
    static Director& install(DirectorConfig config);
    static void uninstall();

    explicit Director(DirectorConfig config);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // ---- the view ----
    bool hasView() const { return hasView_; }
    void setView(Size pixels);
    Size getWinSize() const { return winSize_; }
    Size getWinSizeInPixels() const { return winSize_; }
    // View (top-left origin) to screen (lower-left origin) coordinates.
    Vec2 convertToGL(Vec2 view) const { return {view.x, winSize_.height - view.y}; }
    Vec2 convertToView(Vec2 gl) const { return {gl.x, winSize_.height - gl.y}; }
    void setDisplayStats(bool on) { displayStats_ = on; }

    // ---- scenes ----
    void runWithScene(ScenePtr scene);
    void replaceScene(ScenePtr scene);
    // Through a fade of `duration` seconds via `color`.
    void replaceScene(ScenePtr scene, float duration, Color3B color = colors::kBlack);
    // The scene that is running, or during a fade the one coming in.
    Scene* getRunningScene() const;
    // The scene being drawn (during a fade: the outgoing one in its first half).
    Scene* getShownScene() const;
    bool isInTransition() const { return transition_.has_value(); }
    void end();
    bool hasEnded() const { return ended_; }

    // ---- the frame loop ----
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Runs one frame of `dt` seconds (nothing while the loop is stopped).
    void runFrame(double dt);
    // Simulated seconds since the director was installed.
    double time() const { return time_; }
    size_t frameCount() const { return frames_; }
    // The last frame's draw list.
    const RenderList& lastFrame() const { return frame_; }
    // Builds the draw list of the current state.
    void buildFrame(RenderList& out) const;

    // ---- threads ----
    // The thread that installed the director runs every frame. Other threads (a
    // phone's UI thread) hand work to it: posted work runs at the start of the next
    // frame, in the order posted.
    bool isGameThread() const { return std::this_thread::get_id() == gameThread_; }
    // The calling thread runs the frames from now on: for a host that installs the
    // director on a helper thread while it opens its window.
    void becomeGameThread();
    void post(std::function<void()> work);

    // ---- input ----
    void handleTouches(TouchPhase phase, const std::vector<TouchInput>& touches);
    void handleBackKey();

    // ---- services ----
    Scheduler& scheduler() { return scheduler_; }
    TextureCache& textures() { return *textures_; }
    Store& store() { return *store_; }
    Audio& audio() { return *audio_; }
    // Made at its first use: no worker is started for a run that fetches nothing.
    HttpClient& http();
    HostBridge& bridge() { return *bridge_; }
    Files& files() { return *files_; }
    Log& log() { return *log_; }
    Random& random() { return random_; }
    ImageCodec& images() { return *images_; }
    // Text pictures: the way to the text rasteriser.
    TextPictures& textPictures() { return *textPictures_; }
    Renderer* renderer() { return renderer_.get(); }
    EventSink& events() { return events_; }
    const std::string& promoServer() const { return promoServer_; }

  private:
    struct Transition {
        ScenePtr outgoing;
        ScenePtr incoming;
        float duration;
        double elapsed = 0;
        Color3B color;
        size_t startFrame = 0;  // a fade asked for during a frame starts counting with the next
    };
    // A change asked for by the incoming screen while a fade runs; it follows the fade.
    struct Change {
        ScenePtr scene;
        float duration = 0;  // 0: at once
        Color3B color;
    };
    void startFade(ScenePtr scene, float duration, Color3B color);
    void setNextScene();
    void finishTransition();
    void collectLayers(Node* node, std::vector<Layer*>& out) const;
    void emitScene(Scene* scene);
    // The texture cache follows the running screen.
    void screenStarted();
    void collectMenus(Node* node, std::vector<Node*>& out) const;
    // Forgets the touches menus track, unpressing their buttons.
    void dropMenuTouches();
    // Ends the scenes while this director is still the current one.
    void teardown();

    EventSink events_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<ImageCodec> images_;
    std::unique_ptr<PictureDecoder> decoder_;
    std::unique_ptr<TextRasterizer> text_;
    std::unique_ptr<TextPictures> textPictures_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Audio> audio_;
    HttpOptions httpOptions_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<HostBridge> bridge_;
    std::unique_ptr<Renderer> renderer_;
    Random random_;
    Scheduler scheduler_;

    std::string promoServer_;
    bool hasView_ = false;
    Size winSize_;
    bool displayStats_ = false;
    ScenePtr running_;
    ScenePtr next_;
    std::optional<Change> afterFade_;
    bool changeAskedThisFrame_ = false;
    bool firstScreenStartDue_ = false;  // the first screen's pictures for later
    std::optional<Transition> transition_;
    std::atomic<bool> ended_{false};  // read by molarix_has_ended from any thread
    bool animating_ = true;
    double interval_ = 1.0 / 60.0;
    double time_ = 0;
    size_t frames_ = 0;
    RenderList frame_;
    std::thread::id gameThread_ = std::this_thread::get_id();
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    // Touches taken by a menu, by touch id.
    std::vector<std::pair<int, std::weak_ptr<Node>>> menuTouches_;
};

}  // namespace mx
