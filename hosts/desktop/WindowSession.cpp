#include "hosts/desktop/WindowSession.h"

#include <cstdio>

#include "game/shell/NativeHost.h"
#include "hosts/desktop/DesktopHost.h"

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

}  // namespace

WindowSession::WindowSession(mx::SdlWindow& window, mx::Size surface)
    : window_(window), surface_(surface) {
}

void WindowSession::start() {
    molarix_set_message_callback(&WindowSession::message, this);
    molarix_native_init(int(surface_.width), int(surface_.height));
}

void WindowSession::runFrame() {
    touches_.drain(deliverToGame);
    if (deviceReplyDue_) {
        deviceReplyDue_ = false;
        molarix_host_reply(deviceInformationReply().c_str());
    }
    molarix_run_frame();
}

void WindowSession::pointer(mx::TouchPhase phase, mx::PointerId pointer, float x, float y) {
    touches_.push(phase, pointer, {x, y});
}

void WindowSession::backKey() {
    molarix_back_key();
}

void WindowSession::background() {
    molarix_did_enter_background();
}

void WindowSession::foreground() {
    molarix_will_enter_foreground();
}

void WindowSession::message(const char* json, void* self) {
    static_cast<WindowSession*>(self)->onMessage(json);
}

void WindowSession::onMessage(const std::string& json) {
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
    if (isDeviceRequest(json)) {
        deviceReplyDue_ = true;
    }
}

}  // namespace molarix
