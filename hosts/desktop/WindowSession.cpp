/*
 * Runs the game frame by frame behind a window, with the parental gate standing between the game's
 * link requests and the browser. Window input only joins a queue; runFrame() drains it into the
 * gate while that is open, and otherwise into the game. Requests the game makes through the
 * message callback are mostly noted in members, which runFrame() acts on at fixed points of a
 * frame. start() comes before the first runFrame(), as it registers the callback and initialises
 * the game.
 */
#include "hosts/desktop/WindowSession.h"

#include <SDL.h>

#include <cstdio>

#include "engine/core/Director.h"
#include "engine/services/Audio.h"
#include "game/shell/NativeHost.h"
#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/Json.h"

namespace molarix {
namespace {

void deliverToGame(mx::TouchPhase phase, const mx::TouchInput& touch) {
    const int id = touch.id;
    const float x = touch.view.x, y = touch.view.y;
    switch (phase) {
        case mx::TouchPhase::Began:
            molarix_touches_began(1, &id, &x, &y);
            break;
        case mx::TouchPhase::Moved:
            molarix_touches_moved(1, &id, &x, &y);
            break;
        case mx::TouchPhase::Ended:
            molarix_touches_ended(1, &id, &x, &y);
            break;
    }
}

// What a parent or a developer should hear of: the terminal and the log file.
void logLine(const std::string& text) {
    mx::Director::get().log().warn("[host] " + text);
}

// A line for the log file only, not the terminal: the advertising and analytics
// messages, which mean nothing to whoever plays.
void logDetail(const std::string& text) {
    mx::Director::get().log().detail("[host] " + text);
}

// Milliseconds to seconds: 1500 ticks give 1.5. SDL counts from its own start, not from the time
// of day, so changing the system clock does not shorten a lock of the gate.
double secondsSinceStart() {
    return double(SDL_GetTicks64()) / 1000.0;
}

}  // namespace

// A null opener or an empty clock gets its default here, so later code uses both without a check.
// gate_ is declared after settings_, so its seed comes from the member already filled.
WindowSession::WindowSession(mx::SdlWindow& window, mx::Size surface, SessionSettings settings,
                             std::unique_ptr<LinkOpener> opener, Clock clock)
    : window_(window),
      surface_(surface),
      settings_(std::move(settings)),
      opener_(opener ? std::move(opener) : std::make_unique<ProgramOpener>()),
      clock_(clock ? std::move(clock) : Clock(secondsSinceStart)),
      gate_(settings_.gateSeed) {
}

// The Director may already be gone here. If it still lives, its bridge drops its sender, because
// the callback set in start() carries a raw pointer to this session.
WindowSession::~WindowSession() {
    if (mx::Director* director = mx::Director::current()) {
        director->bridge().setSender(nullptr);
    }
}

// The callback goes in first, so that messages sent while the game initialises already arrive.
void WindowSession::start() {
    molarix_set_message_callback(&WindowSession::message, this);
    molarix_native_init(int(surface_.width), int(surface_.height));
}

void WindowSession::runFrame() {
    for (const std::string& problem : opener_->poll()) {
        logLine(problem);
    }
    if (gate_.isOpen()) {
        // What came while the gate was shown is the gate's, up to the end of the frame.
        const double now = clock_();
        // Queued key actions run inside the drain below and read this to tell that the gate, not
        // the game, gets them.
        gateFrame_ = now;
        touches_.drain([&](mx::TouchPhase phase, const mx::TouchInput& touch) {
            openLink(gate_.touch(phase, touch, now));
        });
        gateFrame_.reset();
        if (gate_.isOpen()) {
            drawGate();
            return;
        }
        // The gate closed during this drain, so the game runs its frame now instead of one call
        // later.
        resumeGameSound();
    }
    touches_.drain(deliverToGame);
    // Sent from here, not from onMessage(), so the game is not called back while it is still
    // sending. Clearing the flag first keeps a request made during the reply due for the next
    // frame.
    if (deviceReplyDue_) {
        deviceReplyDue_ = false;
        molarix_host_reply(deviceInformationReply().c_str());
    }
    molarix_run_frame();
    if (linkAsked_) {
        gate_.open(*linkAsked_, surface_, clock_());
        linkAsked_.reset();
        pauseGameSound();
        drawGate();
    }
}

// The game is paused under the gate, and so are its music and sounds.
void WindowSession::pauseGameSound() {
    mx::Audio& audio = mx::Director::get().audio();
    // Asked before pausing, so that music already silent when the gate opened stays silent after
    // it closes.
    musicUnderGate_ = audio.isBackgroundMusicPlaying();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
}

void WindowSession::resumeGameSound() {
    mx::Audio& audio = mx::Director::get().audio();
    if (musicUnderGate_) {
        audio.resumeBackgroundMusic();
    }
    audio.resumeAllEffects();
}

// Draws the scene as the last game frame left it, without advancing it, and appends the gate last
// so that it lies on top.
void WindowSession::drawGate() {
    mx::RenderList frame;
    mx::Director::get().buildFrame(frame);
    gate_.draw(frame);
    window_.renderer().present(frame);
}

void WindowSession::openLink(const std::optional<std::string>& address) {
    if (!address) {
        return;
    }
    std::string error;
    if (opener_->open(*address, error)) {
        logDetail("opening " + *address + " in the browser");
    } else {
        logLine("cannot open " + *address + ": " + error);
    }
}

// Keys and the lifecycle wait in the touch queue too, so that the game (or the gate)
// meets them in the order they happened, between the touches around them.
void WindowSession::pointer(mx::TouchPhase phase, mx::PointerId pointer, float x, float y) {
    touches_.push(phase, pointer, {x, y});
}

void WindowSession::digitKey(int digit) {
    touches_.push([this, digit] {
        // Decided when the queue is drained, not when the key went down; a digit met outside the
        // gate's drain is dropped.
        if (gateFrame_) {
            openLink(gate_.digit(digit, *gateFrame_));
        }
    });
}

void WindowSession::backKey() {
    touches_.push([this] {
        if (gateFrame_) {
            gate_.back();
        } else {
            molarix_back_key();
        }
    });
}

void WindowSession::background() {
    touches_.push([] { molarix_did_enter_background(); });
}

void WindowSession::foreground() {
    touches_.push([this] {
        molarix_will_enter_foreground();
        if (gate_.isOpen()) {
            // The game turned its sound back on; it is still paused under the gate.
            mx::Audio& audio = mx::Director::get().audio();
            audio.pauseBackgroundMusic();
            audio.pauseAllEffects();
        }
    });
}

void WindowSession::message(const char* json, void* self) {
    static_cast<WindowSession*>(self)->onMessage(json);
}

void WindowSession::askToOpen(const std::string& what, const std::string& address) {
    std::string why;
    if (!isWebAddress(address, why)) {
        logLine("not opening " + what + ": " + why);
        return;
    }
    // One request at a time: a link asked for while another waits or the gate is up is dropped, so
    // the address cannot change under the question being answered.
    if (!linkAsked_ && !gate_.isOpen()) {
        linkAsked_ = address;
    }
}

void WindowSession::onMessage(const std::string& json) {
    if (settings_.verbose) {
        std::printf("%s\n", json.c_str());
        std::fflush(stdout);
    }
    json::Value envelope = json::take(json_loads(json.c_str(), 0, nullptr));
    const std::string name =
        json::string(envelope.get(), "calling_method_name").value_or(std::string());
    if (name == "getInformationOfDevice") {
        deviceReplyDue_ = true;
    } else if (name == "calMoreGame") {
        askToOpen("more games", settings_.links.moreGames);
    } else if (name == "calPrivatePolicy") {
        askToOpen("the privacy policy", settings_.links.privacyPolicy);
    } else if (name == "openCrossPromoteApp") {
        // Borrowed from the envelope, which keeps it alive until this method returns.
        json_t* params = json_object_get(envelope.get(), "calling_method_params");
        askToOpen("the promoted app", json::string(params, "appURL").value_or(std::string()));
    } else if (!settings_.verbose) {
        // With `verbose` the message was already printed above, so it is logged only without it.
        logDetail(json);
    }
}

}  // namespace molarix
