// The browser host: starts the game on the page's canvas once the stored progress is
// back from IndexedDB, runs one game frame per animation interval from the browser's
// animation callback, turns mouse and touch events into touches (moves coalesced to
// the latest per finger per frame), Escape into the back key and the page being
// hidden or shown into the lifecycle calls, and hands every host message to the
// page's `molarixHostMessage`. A few exported calls give the page and its tests a view
// of the running scene and the stored settings.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/backend/web/WebAudio.h"
#include "engine/backend/web/WebImageCodec.h"
#include "engine/backend/web/WebPictureDecoder.h"
#include "engine/backend/web/WebRenderer.h"
#include "engine/backend/web/WebTextRasterizer.h"
#include "engine/core/Director.h"
#include "engine/core/TouchQueue.h"
#include "game/shell/NativeHost.h"
#include "game/shell/ScreenRegistry.h"
#include "hosts/desktop/NodeJson.h"

namespace molarix {
namespace {

constexpr const char* kContentDir = "/content";
constexpr const char* kDataDir = "/data";
constexpr int64_t kMouse = 0;  // the pointer devices the queue tells apart
constexpr int64_t kTouchScreen = 1;
constexpr int kMaxFramesPerCallback = 4;

struct WebHost {
    mx::WebRenderer* renderer = nullptr;
    mx::TouchQueue touches;
    double lastTime = 0;
    double owed = 0;
    bool mouseDown = false;
    bool shownFirstFrame = false;
    bool paused = false;  // the page's parental gate is up
    std::string answer;   // the last exported call's text
};

WebHost& host() {
    static WebHost instance;  // the page has one game
    return instance;
}

// clang-format off
EM_JS(void, mxPersistSoon, (), {
    if (Module.molarixPersist)
        Module.molarixPersist();
});
EM_JS(void, mxHostMessage, (const char* json), {
    const text = UTF8ToString(json);
    if (typeof window.molarixHostMessage === 'function')
        window.molarixHostMessage(text);
});
EM_JS(const char*, mxPromoServer, (), {
    const value = String(Module.molarixPromoServer || "");
    return allocateUTF8(value);
});
// clang-format on

mx::Vec2 surfacePoint(double cssX, double cssY) {
    return host().renderer ? host().renderer->canvasToSurface({float(cssX), float(cssY)})
                           : mx::Vec2{float(cssX), float(cssY)};
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) {
            continue;
        }
        const mx::Vec2 p = surfacePoint(t.targetX, t.targetY);
        const mx::TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? mx::TouchPhase::Began
                                     : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? mx::TouchPhase::Moved
                                                                          : mx::TouchPhase::Ended;
        host().touches.push(phase, {kTouchScreen, t.identifier}, p);
    }
    return EM_TRUE;  // no emulated mouse events after a touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    const mx::Vec2 p = surfacePoint(e->targetX, e->targetY);
    WebHost& h = host();
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
        h.mouseDown = true;
        h.touches.push(mx::TouchPhase::Began, {kMouse, 0}, p);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && h.mouseDown) {
        h.touches.push(mx::TouchPhase::Moved, {kMouse, 0}, p);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && h.mouseDown && e->button == 0) {
        h.mouseDown = false;
        h.touches.push(mx::TouchPhase::Ended, {kMouse, 0}, p);
    }
    return EM_TRUE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    if (std::string(e->key) == "Escape") {
        // In order with the touches that came before it, at the next frame.
        host().touches.push([] { molarix_back_key(); });
        return EM_TRUE;
    }
    return EM_FALSE;
}

void deliverInput();

// At once (after the input that came before it): a hidden page runs no frames, and
// the game must fall silent now.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (e->hidden) {
        deliverInput();
        molarix_did_enter_background();
        mxPersistSoon();
    } else {
        molarix_will_enter_foreground();
    }
    return EM_FALSE;
}

void onMessage(const char* json, void*) {
    mxHostMessage(json);
    if (std::string(json).find("\"calling_method_name\":\"getInformationOfDevice\"") !=
        std::string::npos) {
        // The game reads nothing of the reply; the page sends no device data.
        molarix_host_reply(
            R"({"calling_method_name":"getInformationOfDevice","calling_method_params":{}})");
    }
}

// The touches and keys that came in since the last frame, in order.
void deliverInput() {
    host().touches.drain([](mx::TouchPhase phase, const mx::TouchInput& touch) {
        mx::Director::get().handleTouches(phase, {touch});
    });
}

// One game frame: the input that came in since the last, then the frame itself.
void runOneFrame() {
    WebHost& h = host();
    deliverInput();
    molarix_run_frame();
    if (!h.shownFirstFrame) {
        h.shownFirstFrame = true;
        EM_ASM({ Module.molarixFirstFrame = performance.now(); });
    }
}

// Runs the game frames that the time since the last callback owes, at most a few:
// a tab that comes back after a long pause does not fast-forward.
void frame() {
    WebHost& h = host();
    const double now = emscripten_get_now() / 1000.0;
    const double interval = mx::Director::get().getAnimationInterval();
    if (h.paused) {
        h.lastTime = now;  // no time passes for the game while it waits
        return;
    }
    h.owed += h.lastTime > 0 ? now - h.lastTime : interval;
    h.lastTime = now;
    int frames = 0;
    while (h.owed >= interval * 0.999 && frames < kMaxFramesPerCallback) {
        runOneFrame();
        h.owed -= interval;
        ++frames;
    }
    if (frames == kMaxFramesPerCallback) {
        h.owed = 0;
    }
    if (molarix_has_ended()) {
        emscripten_cancel_main_loop();
    }
}

}  // namespace
}  // namespace molarix

using namespace molarix;

extern "C" {

// Called by the page once the stored progress is loaded, with the surface's size in
// device pixels (the canvas's drawing buffer). With `stepped` the game runs only when
// molarix_web_step asks (tests compare exact moments); `seed` nonzero seeds its random.
EMSCRIPTEN_KEEPALIVE void molarix_web_start(int width, int height, int stepped, int seed) {
    mx::DirectorConfig config;
    config.contentDir = kContentDir;
    config.writableDir = kDataDir;
    config.audio = std::make_unique<mx::WebAudio>();
    config.images = mx::makeWebImageCodec();
    config.decoder = std::make_unique<mx::WebPictureDecoder>(mx::makeWebImageCodec());
    config.text = mx::makeWebTextRasterizer(kContentDir);
    std::string error;
    auto renderer = mx::WebRenderer::create("#canvas", error);
    if (!renderer) {
        std::fprintf(stderr, "[host] %s: drawing nothing\n", error.c_str());
    }
    host().renderer = renderer.get();
    config.renderer = std::move(renderer);
    const char* promo = mxPromoServer();
    config.promoServer = promo;
    free(const_cast<char*>(promo));
    if (seed != 0) {
        config.seed = uint64_t(seed);
    }
    mx::Director::install(std::move(config));
    molarix_set_message_callback(onMessage, nullptr);
    molarix_native_init(width, height);

    emscripten_set_touchstart_callback("#canvas", nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback("#canvas", nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback("#canvas", nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback("#canvas", nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    if (!stepped) {
        emscripten_set_main_loop(frame, 0, false);
    }
}

// Runs `frames` game frames at once (the stepped mode of tests).
EMSCRIPTEN_KEEPALIVE void molarix_web_step(int frames) {
    for (int i = 0; i < frames && !molarix_has_ended(); ++i) {
        runOneFrame();
    }
}

// Replaces the running screen at once with the one named ("drill", "DrillBrace", ...),
// as the desktop driver's "open" does. Returns 0 for a name it does not know.
EMSCRIPTEN_KEEPALIVE int molarix_web_open(const char* name) {
    const std::optional<ScreenId> id = name ? screenNamed(name) : std::nullopt;
    if (!id || !mx::Director::current()) {
        return 0;
    }
    mx::Director::get().replaceScene(makeScene(*id));
    return 1;
}

// Writes a stored setting, as the desktop driver's "set" does: `type` is "bool", "int" or
// "string" and `value` its text. Returns 0 for a type it does not know.
EMSCRIPTEN_KEEPALIVE int molarix_web_set(const char* key, const char* type, const char* value) {
    mx::Director* director = mx::Director::current();
    if (!director || !key || !type || !value || !*key) {
        return 0;
    }
    const std::string kind = type;
    if (kind == "bool") {
        director->store().setBool(key, std::string(value) == "true");
    } else if (kind == "int") {
        director->store().setInt(key, std::atoi(value));
    } else if (kind == "string") {
        director->store().setString(key, value);
    } else {
        return 0;
    }
    return 1;
}

// Every stored setting as a JSON object of key -> its text.
EMSCRIPTEN_KEEPALIVE const char* molarix_web_store() {
    json::Value out(json_object());
    if (mx::Director* director = mx::Director::current()) {
        for (const auto& [key, value] : director->store().all()) {
            json_object_set_new(out.get(), key.c_str(), json_string(value.text.c_str()));
        }
    }
    host().answer = json::dump(out.get());
    return host().answer.c_str();
}

// The running scene's nodes that show `texture` (or, with an empty texture, whose text
// is `text`), as the desktop driver's "find" gives them: a JSON list.
EMSCRIPTEN_KEEPALIVE const char* molarix_web_find(const char* texture, const char* text) {
    json::Value list(json_array());
    if (mx::Director* director = mx::Director::current()) {
        for (const mx::Node* node :
             findNodes(director->getShownScene(), texture ? texture : "", text ? text : "")) {
            json_array_append_new(list.get(), describeNode(node, false).release());
        }
    }
    host().answer = json::dump(list.get());
    return host().answer.c_str();
}

// The browser's picture decoder: {"decoding": pictures it has now, "delivered": pictures
// it has decoded so far}.
EMSCRIPTEN_KEEPALIVE const char* molarix_web_pictures() {
    const mx::WebPictureDecoder* decoder = mx::WebPictureDecoder::current();
    host().answer =
        "{\"decoding\":" + std::to_string(decoder ? decoder->inBrowser() : 0) +
        ",\"delivered\":" + std::to_string(decoder ? decoder->deliveredByBrowser() : 0) + "}";
    return host().answer.c_str();
}

// The shown scene's whole node tree as the desktop driver's "tree" gives it.
EMSCRIPTEN_KEEPALIVE const char* molarix_web_tree() {
    host().answer.clear();
    if (mx::Director* director = mx::Director::current()) {
        json::Value scene = describeNode(director->getShownScene(), true);
        host().answer = json::dump(scene.get());
    }
    return host().answer.c_str();
}

// Holds the game still while the page's parental gate is up: no frames run and the
// touches meant for the gate never reach it. (Not a trip to the background: the game
// is still in front of the player.)
EMSCRIPTEN_KEEPALIVE void molarix_web_pause(int paused) {
    host().paused = paused != 0;
    host().touches.clear();
}

}  // extern "C"

int main() {
    // The page calls molarix_web_start once the writable folder is back from IndexedDB.
    EM_ASM({
        if (Module.molarixReady)
            Module.molarixReady();
    });
    return 0;
}
