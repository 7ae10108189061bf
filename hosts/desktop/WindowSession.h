// WindowSession: the game played in a window, one frame at a time. It takes the
// window's input (pointers become touches through a TouchQueue, drained once a
// frame, so moves reach the game as a phone delivers them) and acts on the game's
// messages: it answers the device request, opens the more-games, privacy-policy and
// promoted-app links in the browser once a grown-up has passed the parental gate
// (drawn over the paused game, whose music and sounds pause with it), shows no
// advertising, and keeps the advertising and analytics messages to the log (printed
// as they come with `verbose`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/TouchQueue.h"
#include "hosts/desktop/Links.h"
#include "hosts/desktop/ParentalGate.h"

namespace molarix {

struct SessionSettings {
    LinkSettings links;
    bool verbose = false;   // every host message on standard output
    uint64_t gateSeed = 0;  // the parental gate's questions
};

class WindowSession final : public mx::SdlWindow::Handler {
  public:
    using Clock = std::function<double()>;  // seconds, for the gate's lock

    // `surface`: the game's drawing surface in pixels (given to its native
    // initialisation). Links open through `opener` (xdg-open when null).
    WindowSession(mx::SdlWindow& window, mx::Size surface, SessionSettings settings = {},
                  std::unique_ptr<LinkOpener> opener = nullptr, Clock clock = {});
    ~WindowSession() override;

    // Starts the game and routes its messages here.
    void start();
    // One frame: the input since the last frame (touches, keys, the lifecycle, in
    // the order they came) goes to the gate while it is open (and the game waits),
    // otherwise to the game, which runs its frame.
    void runFrame();
    bool quitting() const { return quitting_; }
    const ParentalGate& gate() const { return gate_; }

    // The window's input.
    void pointer(mx::TouchPhase phase, mx::PointerId pointer, float x, float y) override;
    void digitKey(int digit) override;
    void backKey() override;
    void background() override;
    void foreground() override;
    void quit() override { quitting_ = true; }

  private:
    static void message(const char* json, void* self);
    void onMessage(const std::string& json);
    void askToOpen(const std::string& what, const std::string& address);
    void openLink(const std::optional<std::string>& address);
    void drawGate();
    void pauseGameSound();
    void resumeGameSound();

    mx::SdlWindow& window_;
    mx::Size surface_;
    SessionSettings settings_;
    std::unique_ptr<LinkOpener> opener_;
    Clock clock_;
    mx::TouchQueue touches_;
    ParentalGate gate_;
    std::optional<std::string> linkAsked_;
    std::optional<double> gateFrame_;  // set while the gate takes a frame's input: its time
    bool musicUnderGate_ = false;      // the music played when the gate opened
    bool deviceReplyDue_ = false;
    bool quitting_ = false;
};

}  // namespace molarix
