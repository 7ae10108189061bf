// SdlWindow: the desktop host's window: a resizable SDL window titled "Molarix",
// an SdlRenderer drawing into it, and an event pump that turns SDL's events into
// pointer events, the back key and the app's lifecycle. F11 toggles full screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/core/TouchQueue.h"

struct SDL_Window;
union SDL_Event;

namespace mx {

// Keeps SDL's video started while it lives: a host that asks the display's size
// before opening its window then starts video (a display connection) once, not twice.
class SdlVideo {
  public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

  private:
    bool started_ = false;
};

class SdlWindow {
  public:
    // What the pump reports. Pointer positions are drawing-surface pixels with the
    // origin at the top left (view coordinates). The mouse is one pointer (kMouse),
    // each finger of a touch screen another. A pointer that goes down in the bars
    // beside the surface is not reported; one that leaves the surface while down is
    // held at its edge.
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void pointer(TouchPhase phase, PointerId pointer, float x, float y) = 0;
        virtual void backKey() = 0;
        // A digit typed on the keyboard (its top row or the keypad).
        virtual void digitKey(int digit) { (void)digit; }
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
    // The same in two steps: the window first, its renderer later. Creating the
    // renderer takes a while; a host can start loading in between, once it knows the
    // drawing surface's size. Null with `error` when there is no display.
    [[nodiscard]] static std::unique_ptr<SdlWindow> open(int width, int height, std::string& error);
    // Makes the window's renderer and shows the window; false with `error` (the
    // window stays hidden) when no renderer can draw into it.
    bool createRenderer(std::string& error);
    bool hasRenderer() const { return renderer_ != nullptr; }
    // The usable area of the main display in window units; false when unknown (no
    // display).
    static bool usableDisplaySize(int& width, int& height);
    // Mesa's software rasteriser starts a thread per core and wakes every one of them
    // for each frame drawn, however little of it changed; a window of width x height
    // pixels is drawn whole in time by fewer, and an idle game then wakes few. Sets
    // that count in the environment, where the environment does not give one already:
    // to be called before SDL starts GL and while no other thread runs. A GPU driver
    // never reads it.
    static void fitSoftwareRasteriser(int width, int height);

    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles every pending event; false once the window was asked to quit.
    bool poll(Handler& handler);
    SdlRenderer& renderer() { return *renderer_; }
    // The drawing surface in pixels (larger than the window on high-DPI screens),
    // known as soon as the window is open.
    Size pixelSize() const;
    void toggleFullscreen();
    bool isFullscreen() const;

    // The mouse's pointer: no touch device has this id.
    static constexpr PointerId kMouse{-1, 0};

  private:
    SdlWindow() = default;
    static SDL_Window* openWindow(int width, int height);
    void handle(const SDL_Event& e, Handler& handler);
    void setBackground(bool on, Handler& handler);
    void toPixels(float& x, float& y) const;
    void report(Handler& handler, TouchPhase phase, PointerId pointer, float x, float y);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool mouseDown_ = false;
    std::vector<PointerId> down_;  // pointers down on the surface
    bool inBackground_ = false;
    bool quit_ = false;
};

}  // namespace mx
