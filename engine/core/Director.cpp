/*
 * Builds the engine's services, runs scenes and turns time and input into calls on their nodes.
 * The host feeds it through runFrame, handleTouches and handleBackKey. A plain scene change waits
 * in next_ until setNextScene picks it up inside a frame, while a fade starts at once, and
 * transition_ then holds the outgoing scene until finishTransition. Scene handlers can call back
 * in here at nearly any point, so the methods update their own state first and hold shared
 * pointers to whatever they are calling.
 */
#include "engine/core/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/ImmediateDecoder.h"
#include "engine/core/Menu.h"
#include "engine/core/Node.h"

namespace mx {

namespace {

// The one installed director.
std::unique_ptr<Director>& installed() {
    static std::unique_ptr<Director> director;
    return director;
}

// The cast is unchecked, so the caller must already know the node is a T. The returned pointer
// shares ownership and keeps the node alive while its handler runs.
template <class T>
std::shared_ptr<T> lockAs(Node* node) {
    return std::static_pointer_cast<T>(node->shared_from_this());
}

}  // namespace

// ---- installation ----

Director& Director::get() {
    Director* d = installed().get();
    if (!d) {
        std::fprintf(stderr, "molarix: the director is used before it is installed\n");
        std::abort();
    }
    return *d;
}

Director* Director::current() {
    return installed().get();
}

Director& Director::install(DirectorConfig config) {
    // The old director is gone before the new one is built, and the new one is installed only
    // after its constructor returns. Until then current() gives null and get() aborts.
    uninstall();
    installed() = std::make_unique<Director>(std::move(config));
    return *installed();
}

void Director::uninstall() {
    if (installed()) {
        // The scenes must end before reset(): unique_ptr clears itself before it deletes, so an
        // exit handler that calls get() from the destructor would abort. The destructor's own
        // teardown then finds no scenes left.
        installed()->teardown();
        installed().reset();
    }
}

Director::Director(DirectorConfig config)
    : images_(std::move(config.images)),
      decoder_(std::move(config.decoder)),
      text_(std::move(config.text)),
      renderer_(std::move(config.renderer)),
      promoServer_(std::move(config.promoServer)) {
    // The decoder and the renderer may be null and are dealt with below; these three have no
    // substitute.
    if (!config.audio || !images_ || !text_) {
        std::fprintf(stderr, "molarix: a director needs an audio device, codec and rasterizer\n");
        std::abort();
    }
    textPictures_ = std::make_unique<TextPictures>(*text_);
    log_ = std::make_unique<Log>(events_);
    log_->setQuiet(config.quietLog);
    log_->setVerbose(config.verboseLog);
    if (!config.logFile.empty()) {
        log_->setFile(config.logFile);
    }
    log_->setStdoutToStderr(config.stdoutToStderr);
    files_ = std::make_unique<Files>(config.contentDir, config.writableDir);
    store_ = std::make_unique<Store>(*log_, events_);
    if (files_->ensureWritableDir()) {
        store_->open(files_->writablePath(config.storeFile),
                     config.storeVfs.empty() ? nullptr : config.storeVfs.c_str());
    } else {
        log_->warn("[store] no writable folder; settings are kept in memory only");
    }
    // The cache takes a decoder by reference, so there has to be one before it is made.
    if (!decoder_) {
        decoder_ = std::make_unique<ImmediateDecoder>(*images_);
    }
    textures_ = std::make_unique<TextureCache>(*files_, *images_, *decoder_, *log_);
    textures_->setWantsPixels(renderer_ && renderer_->drawsPixels());
    if (renderer_) {
        renderer_->setPixelSource(textures_.get());
    }
    // The plan is optional: a missing or unreadable file just leaves the cache without one.
    if (files_->contentExists(TextureCache::kPlanFile)) {
        if (auto plan = files_->readContentText(TextureCache::kPlanFile)) {
            textures_->loadPlan(*plan);
        }
    }
    audio_ = std::make_unique<Audio>(std::move(config.audio), *files_, *log_, events_);
    httpOptions_ = config.http;
    bridge_ = std::make_unique<HostBridge>(events_);
    bridge_->setLog(log_.get());
    // Tests whether a seed was given, not its value, so a seed of 0 is used too.
    if (config.seed) {
        random_.reseed(config.seed);
    }
}

Director::~Director() {
    teardown();
    if (renderer_) {
        // The renderer holds a plain pointer to the texture cache; it is cleared before the
        // members are destroyed.
        renderer_->setPixelSource(nullptr);
    }
}

// Scenes waiting in next_ or afterFade_ were never entered, so they are dropped without onExit.
// The incoming scene of a fade is also running_, so it exits once, through running_. Each scene is
// moved out of its member before its handlers run, so they no longer find it as current.
void Director::teardown() {
    menuTouches_.clear();
    next_.reset();
    afterFade_.reset();
    if (transition_) {
        ScenePtr outgoing = std::move(transition_->outgoing);
        transition_.reset();
        if (outgoing) {
            outgoing->onExit();
            outgoing->cleanup();
        }
    }
    if (running_) {
        ScenePtr scene = std::move(running_);
        running_.reset();
        scene->onExit();
        scene->cleanup();
    }
    // Pending completions hold their targets; drop them while nodes can still reach us.
    if (http_) {
        http_->shutdown();
    }
    textPictures_->finishAhead();  // no text work runs once the director is going
}

void Director::becomeGameThread() {
    gameThread_ = std::this_thread::get_id();
    bridge_->becomeGameThread();
}

HttpClient& Director::http() {
    if (!http_) {
        http_ = std::make_unique<HttpClient>(events_, httpOptions_);
    }
    return *http_;
}

// The list is emptied before any menu is called, so a handler that gets back here finds nothing to
// cancel twice. Only menus are ever put in the list, which is what makes the cast valid; destroyed
// ones are skipped.
void Director::dropMenuTouches() {
    auto owned = std::move(menuTouches_);
    menuTouches_.clear();
    for (auto& [id, weak] : owned) {
        if (auto menu = weak.lock()) {
            static_cast<Menu*>(menu.get())->touchCancelled();
        }
    }
}

void Director::setView(Size pixels) {
    hasView_ = true;
    winSize_ = pixels;
    frame_.surface = pixels;
}

// ---- scenes ----

void Director::screenStarted() {
    textures_->screenStarted(running_ ? running_->className() : std::string());
    textures_->sweepSoon();
}

void Director::emitScene(Scene* scene) {
    events_.emit("scene", {{"name", scene ? scene->className() : std::string()}});
}

void Director::runWithScene(ScenePtr scene) {
    if (!scene) {
        return;
    }
    // The opposite test in replaceScene sends a scene back here, so the two cannot call each other
    // endlessly.
    if (running_ || transition_) {
        replaceScene(std::move(scene));
        return;
    }
    // Set before onEnter, so the scene sees itself as the running one and a change it asks for
    // there is queued as a replacement.
    running_ = std::move(scene);
    running_->onEnter();
    // What the first screen will want later is loaded once its first frame is shown: at
    // start-up the workers and the CPU go to that frame first.
    firstScreenStartDue_ = true;
    emitScene(running_.get());
}

void Director::replaceScene(ScenePtr scene) {
    if (!scene) {
        return;
    }
    if (!running_ && !transition_) {
        runWithScene(std::move(scene));
        return;
    }
    // The first change asked for in a frame wins.
    if (next_ || changeAskedThisFrame_) {
        return;
    }
    if (transition_) {
        if (!afterFade_) {
            afterFade_ = Change{std::move(scene), 0, {}};
        }
        return;
    }
    next_ = std::move(scene);
    changeAskedThisFrame_ = true;
}

void Director::replaceScene(ScenePtr scene, float duration, Color3B color) {
    if (!scene) {
        return;
    }
    if (duration <= 0 || (!running_ && !transition_)) {
        replaceScene(std::move(scene));
        return;
    }
    if (next_ || changeAskedThisFrame_) {
        return;
    }
    if (transition_) {
        if (!afterFade_) {
            afterFade_ = Change{std::move(scene), duration, color};
        }
        return;
    }
    // Raised before startFade, so a change the incoming scene asks for in its onEnter counts as
    // the second of this frame and is dropped.
    changeAskedThisFrame_ = true;
    startFade(std::move(scene), duration, color);
}

// Needs a running scene and a duration above zero, since buildFrame divides by half of it. Here
// the incoming scene enters while the outgoing one is still alive; in setNextScene the outgoing
// one exits first.
void Director::startFade(ScenePtr scene, float duration, Color3B color) {
    dropMenuTouches();
    // frames_ goes up at the start of runFrame. A fade asked for by a timer in frame 11 stores 11
    // and first advances in frame 12; one asked for by a touch after frame 10 stores 10 and
    // advances in frame 11.
    Transition t{running_, scene, duration, 0, color, frames_};
    // The outgoing scene stops counting; it is still drawn until the fade hides it.
    running_->pause();
    transition_ = std::move(t);
    running_ = std::move(scene);
    running_->onEnter();
    // Only the new screen is announced here. The sweep waits for finishTransition, because the
    // outgoing scene is still drawn in the first half.
    textures_->screenStarted(running_->className());
}

void Director::setNextScene() {
    if (!next_) {
        return;
    }
    ScenePtr incoming = std::move(next_);
    next_.reset();
    ScenePtr outgoing = std::move(running_);
    dropMenuTouches();
    // The incoming scene is already the running one when the outgoing one exits; the local
    // pointers keep both alive through the handlers.
    running_ = incoming;
    if (outgoing) {
        outgoing->onExit();
        outgoing->cleanup();
    }
    incoming->onEnter();
    screenStarted();
    emitScene(incoming.get());
}

void Director::finishTransition() {
    ScenePtr outgoing = std::move(transition_->outgoing);
    // Cleared before onExit, so code called from there no longer sees a fade.
    transition_.reset();
    if (outgoing) {
        outgoing->onExit();
        outgoing->cleanup();
    }
    textures_->sweepSoon();
    emitScene(running_.get());
}

Scene* Director::getRunningScene() const {
    return running_.get();
}

// At exactly half time the incoming scene takes over, which is when the cover is opaque: a 0.8 s
// fade switches at 0.4 s.
Scene* Director::getShownScene() const {
    if (transition_ && transition_->elapsed < transition_->duration / 2) {
        return transition_->outgoing.get();
    }
    return running_.get();
}

// Raises the flag and emits the event once. The scenes stay as they are; frames and input are
// ignored from then on.
void Director::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    events_.emit("end");
}

// ---- the frame loop ----

void Director::post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(work));
}

void Director::runFrame(double dt) {
    // Work from other threads runs even while the frame loop is stopped: a call to
    // come back to the foreground has to be able to start it again.
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        // Taken out under the lock but run without it: work that calls post() would otherwise
        // block on the same mutex. What it posts runs in the next frame.
        work.swap(posted_);
    }
    for (auto& w : work) {
        w();
    }
    if (!animating_ || ended_) {
        return;
    }
    time_ += dt;
    ++frames_;
    bridge_->deliver();
    if (http_) {
        http_->poll();
    }
    store_->poll();
    scheduler_.update(float(dt));
    if (transition_ && transition_->startFrame < frames_) {
        transition_->elapsed += dt;
        // The same tolerance as the timers: a fade of 0.8 s ends on its 48th frame.
        if (transition_->elapsed + 1e-6 >= transition_->duration) {
            finishTransition();
            if (afterFade_) {
                // Moved out and cleared first, because startFade enters the scene, whose onEnter
                // may store a new change in afterFade_.
                Change change = std::move(*afterFade_);
                afterFade_.reset();
                if (change.duration > 0) {
                    startFade(std::move(change.scene), change.duration, change.color);
                } else {
                    // Picked up by setNextScene just below, so a plain change follows the fade
                    // within the same frame.
                    next_ = std::move(change.scene);
                }
            }
        }
    }
    setNextScene();
    // Lowered only after the scene handlers have run. Requests from touches between frames count
    // towards the next frame.
    changeAskedThisFrame_ = false;
    textures_->update(renderer_.get());
    if (renderer_) {
        buildFrame(frame_);
        renderer_->present(frame_);
    }
    textures_->afterFrame();
    if (firstScreenStartDue_) {
        firstScreenStartDue_ = false;
        screenStarted();
    }
}

void Director::buildFrame(RenderList& out) const {
    out.clear();
    out.surface = winSize_;
    if (Scene* shown = getShownScene()) {
        shown->visit(out, AffineTransform{}, 1.0f);
    }
    if (!transition_) {
        return;
    }
    // Rises to full over the first half, falls back over the second.
    const Transition& t = *transition_;
    // With a duration of 1 s, half is 0.5: at 0.25 s and again at 0.75 s a is 0.5, so cover is
    // lround(127.5) = 128 and a black fade calls dim(127). The clamp keeps the value within a
    // byte.
    float half = t.duration / 2;
    float a = t.elapsed < half ? t.elapsed / half : (t.duration - t.elapsed) / half;
    a = std::min(1.0f, std::max(0.0f, a));
    const auto cover = static_cast<uint8_t>(std::lround(a * 255.0f));
    // Black over the frame at `cover` is the frame with every colour scaled down: the
    // same pixels without blending a whole screen more, unless added light saturates.
    const bool adds = std::any_of(out.quads.begin(), out.quads.end(),
                                  [](const DrawQuad& q) { return q.blend == BlendMode::Additive; });
    if (t.color == colors::kBlack && !adds) {
        out.dim(255 - cover);
        return;
    }
    out.addRect(whiteTexture(), AffineTransform{}, winSize_,
                Color4B{t.color.r, t.color.g, t.color.b, cover});
}

// ---- input ----

void Director::collectLayers(Node* node, std::vector<Layer*>& out) const {
    if (auto* layer = dynamic_cast<Layer*>(node); layer && !dynamic_cast<Menu*>(node)) {
        out.push_back(layer);
    }
    for (const auto& child : node->getChildren()) {
        collectLayers(child.get(), out);
    }
}

void Director::collectMenus(Node* node, std::vector<Node*>& out) const {
    if (dynamic_cast<Menu*>(node)) {
        out.push_back(node);
    }
    for (const auto& child : node->getChildren()) {
        collectMenus(child.get(), out);
    }
}

// A new touch is offered to the menus first, and the one that takes it gets its later phases. What
// no menu owns is gathered and given to the layers as one batch, after all menu handling.
void Director::handleTouches(TouchPhase phase, const std::vector<TouchInput>& touches) {
    if (transition_ || !running_ || ended_) {
        return;
    }
    ScenePtr scene = running_;  // a handler may replace the scene
    Touches forLayers;
    for (const TouchInput& in : touches) {
        // Leaving here also drops the touches already gathered for the layers.
        if (transition_) {
            return;  // a button started a fade
        }
        Touch t{in.id, convertToGL(in.view), in.view};
        auto owner = std::find_if(menuTouches_.begin(), menuTouches_.end(),
                                  [&](const auto& e) { return e.first == t.id; });
        if (phase == TouchPhase::Began) {
            if (owner != menuTouches_.end()) {
                // The end of that touch was lost.
                if (auto menu = owner->second.lock()) {
                    static_cast<Menu*>(menu.get())->touchCancelled();
                }
                menuTouches_.erase(owner);
            }
            // Collected anew for each touch, since the button handler of an earlier one may have
            // changed the tree.
            std::vector<Node*> menus;
            collectMenus(scene.get(), menus);
            bool taken = false;
            // Topmost first: the last drawn menu sits above the others.
            for (auto it = menus.rbegin(); it != menus.rend() && !taken; ++it) {
                auto menu = lockAs<Menu>(*it);
                if (menu->isRunning() && menu->touchBegan(t)) {
                    // The menu follows this touch only, from now on.
                    menuTouches_.erase(
                        std::remove_if(menuTouches_.begin(), menuTouches_.end(),
                                       [&](const auto& e) { return e.second.lock() == menu; }),
                        menuTouches_.end());
                    menuTouches_.emplace_back(t.id, menu);
                    taken = true;
                }
            }
            if (!taken) {
                forLayers.push_back(t);
            }
            continue;
        }
        if (owner == menuTouches_.end()) {
            forLayers.push_back(t);
            continue;
        }
        auto menu = owner->second.lock();
        // The entry goes before touchEnded is called: that may start a fade, whose dropMenuTouches
        // would cancel this very touch and invalidate the iterator.
        if (phase == TouchPhase::Ended) {
            menuTouches_.erase(owner);
        }
        // The menu is gone but the touch was its own, so the layers do not get the rest of it.
        if (!menu) {
            continue;
        }
        auto* m = static_cast<Menu*>(menu.get());
        if (phase == TouchPhase::Moved) {
            m->touchMoved(t);
        } else {
            m->touchEnded(t);
        }
    }
    if (forLayers.empty()) {
        return;
    }
    std::vector<Layer*> raw;
    collectLayers(scene.get(), raw);
    std::vector<std::shared_ptr<Layer>> layers;
    // All pointers are locked before the first handler runs, because a handler may remove other
    // layers. Every enabled layer gets the whole batch; none can swallow it.
    for (Layer* l : raw) {
        if (l->isTouchEnabled()) {
            layers.push_back(lockAs<Layer>(l));
        }
    }
    for (const auto& layer : layers) {
        if (transition_) {
            break;  // an earlier handler started a fade: the rest is ignored
        }
        // An earlier handler may have removed it or switched its touches off.
        if (!layer->isRunning() || !layer->isTouchEnabled()) {
            continue;
        }
        switch (phase) {
            case TouchPhase::Began:
                layer->onTouchesBegan(forLayers);
                break;
            case TouchPhase::Moved:
                layer->onTouchesMoved(forLayers);
                break;
            case TouchPhase::Ended:
                layer->onTouchesEnded(forLayers);
                break;
        }
    }
}

// The key goes to each running layer that listens, not just the topmost. A plain scene change does
// not stop the loop, as it takes effect in the next frame; a fade does.
void Director::handleBackKey() {
    if (transition_ || !running_ || ended_) {
        return;
    }
    ScenePtr scene = running_;
    std::vector<Layer*> raw;
    collectLayers(scene.get(), raw);
    std::vector<std::shared_ptr<Layer>> layers;
    for (Layer* l : raw) {
        if (l->isKeypadEnabled()) {
            layers.push_back(lockAs<Layer>(l));
        }
    }
    for (const auto& layer : layers) {
        if (transition_) {
            break;  // an earlier layer started a fade
        }
        if (layer->isRunning() && layer->isKeypadEnabled()) {
            layer->keyBackClicked();
        }
    }
}

}  // namespace mx
