// WindowSession: the game played in a window, one frame at a time. It takes the
// window's input (pointers become touches through a TouchQueue, drained once a
// frame, so moves reach the game as a phone delivers them), hands the game's
// messages to the host's handling of them, and answers the device request.
#pragma once

#include <string>

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/TouchQueue.h"

namespace molarix {

class WindowSession final : public mx::SdlWindow::Handler {
  public:
    // `surface`: the game's drawing surface in pixels (given to its native initialisation).
    WindowSession(mx::SdlWindow& window, mx::Size surface);

    // Starts the game and routes its messages here.
    void start();
    // One frame: the touches since the last frame, then the game's frame.
    void runFrame();
    bool quitting() const { return quitting_; }

    // The window's input.
    void pointer(mx::TouchPhase phase, mx::PointerId pointer, float x, float y) override;
    void backKey() override;
    void background() override;
    void foreground() override;
    void quit() override { quitting_ = true; }

  private:
    static void message(const char* json, void* self);
    void onMessage(const std::string& json);

    mx::SdlWindow& window_;
    mx::Size surface_;
    mx::TouchQueue touches_;
    bool deviceReplyDue_ = false;
    bool quitting_ = false;
};

}  // namespace molarix
