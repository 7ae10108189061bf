// SdlWindow: the desktop host's window: a resizable SDL window titled "Molarix",
// an SdlRenderer drawing into it, and an event pump that turns SDL's events into
// touches, the back key and the app's lifecycle.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/sdl/SdlRenderer.h"

struct SDL_Window;
union SDL_Event;

namespace mx {

class SdlWindow {
  public:
    // What the pump reports. Touch positions are drawing-surface pixels with the
    // origin at the top left (view coordinates); the mouse is touch 0.
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void touchBegan(long id, float x, float y) = 0;
        virtual void touchMoved(long id, float x, float y) = 0;
        virtual void touchEnded(long id, float x, float y) = 0;
        virtual void backKey() = 0;
        virtual void background() = 0;  // minimised or focus lost
        virtual void foreground() = 0;  // restored or focus regained
        virtual void resized(int pixelWidth, int pixelHeight) {
            (void)pixelWidth, (void)pixelHeight;
        }
        virtual void quit() = 0;
    };

    // Starts SDL's video and opens the window (size in window units). Null with
    // `error` when there is no display or no renderer.
    [[nodiscard]] static std::unique_ptr<SdlWindow> create(int width, int height,
                                                           std::string& error);
    // The usable area of the main display in window units; false when unknown (no
    // display).
    static bool usableDisplaySize(int& width, int& height);

    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles every pending event; false once the window was asked to quit.
    bool poll(Handler& handler);
    SdlRenderer& renderer() { return *renderer_; }
    // The drawing surface in pixels (larger than the window on high-DPI screens).
    Size pixelSize() const;
    SDL_Window* sdlWindow() const { return window_; }

  private:
    SdlWindow() = default;
    void handle(const SDL_Event& e, Handler& handler);
    void setBackground(bool on, Handler& handler);
    void toPixels(float& x, float& y) const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool mouseDown_ = false;
    bool inBackground_ = false;
    bool quit_ = false;
};

}  // namespace mx
