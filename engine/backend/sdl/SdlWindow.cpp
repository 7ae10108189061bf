#include "engine/backend/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace mx {

SdlVideo::SdlVideo() : started_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
}

SdlVideo::~SdlVideo() {
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::unique_ptr<SdlWindow> SdlWindow::create(int width, int height, std::string& error) {
    std::unique_ptr<SdlWindow> w = open(width, height, error);
    if (!w || !w->createRenderer(error)) {
        return nullptr;
    }
    return w;
}

std::unique_ptr<SdlWindow> SdlWindow::open(int width, int height, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // Shown once its renderer is made: the window may be made again for it.
    w->window_ = openWindow(width, height);
    if (w->window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor quits video again
    }
    return w;
}

SDL_Window* SdlWindow::openWindow(int width, int height) {
    return SDL_CreateWindow(
        "Molarix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
}

bool SdlWindow::createRenderer(std::string& error) {
    if (renderer_) {
        return true;
    }
    renderer_ = SdlRenderer::forWindow(window_, error);
    if (renderer_ && renderer_->prefersSingleBuffer()) {
        // A driver that draws on the CPU would copy the whole kept frame over a
        // double-buffered window at every frame; a single-buffered window keeps what
        // it shows, and only what changes is drawn.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
        SDL_Window* single = openWindow(w, h);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        if (single) {
            renderer_.reset();
            std::string ignored;
            renderer_ = SdlRenderer::forWindow(single, ignored);
            if (renderer_) {
                SDL_DestroyWindow(window_);
                window_ = single;
            } else {
                SDL_DestroyWindow(single);  // the double-buffered window stays
                renderer_ = SdlRenderer::forWindow(window_, error);
            }
        }
    }
    if (renderer_) {
        SDL_ShowWindow(window_);
    }
    return renderer_ != nullptr;
}

bool SdlWindow::usableDisplaySize(int& width, int& height) {
    // Asked before any window exists, so video is started for the question alone.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_Rect r;
    const bool known = SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0;
    if (known) {
        width = r.w;
        height = r.h;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return known;
}

void SdlWindow::fitSoftwareRasteriser(int width, int height) {
    // llvmpipe draws in bins of 64 x 64 pixels. For the idle title (a few small
    // changed rectangles a second) each wake of its threads costs tens of microseconds
    // in a virtual machine, and 15 of them cost more than the drawing; one thread per
    // 32 bins (6 for 768 x 1024) draws a whole frame of a treatment screen nearly as
    // fast as 15 (fewer make it up to half again as slow on a busy machine).
    constexpr int64_t kPixelsPerThread = 32 * 64 * 64;
    const int64_t pixels = int64_t(std::max(1, width)) * std::max(1, height);
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t threads = std::min(cores, (pixels + kPixelsPerThread - 1) / kPixelsPerThread);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

SdlWindow::~SdlWindow() {
    renderer_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Size SdlWindow::pixelSize() const {
    int w = 0, h = 0;
    if (SDL_Renderer* r = SDL_GetRenderer(window_)) {
        SDL_GetRendererOutputSize(r, &w, &h);
    } else {
        // What the GL renderer will draw into.
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    return {float(w), float(h)};
}

// Mouse positions come in window units; the game works in the pixels of its drawing
// surface, which the renderer lays into the window.
void SdlWindow::toPixels(float& x, float& y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    Size px = pixelSize();
    if (ww > 0 && wh > 0) {
        x *= px.width / float(ww);
        y *= px.height / float(wh);
    }
    const Vec2 surface = renderer_->outputToSurface({x, y});
    x = surface.x;
    y = surface.y;
}

void SdlWindow::toggleFullscreen() {
    const bool on = !isFullscreen();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "[window] cannot %s full screen: %s\n", on ? "enter" : "leave",
                     SDL_GetError());
    }
}

bool SdlWindow::isFullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool SdlWindow::poll(Handler& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handle(e, handler);
    }
    return !quit_;
}

void SdlWindow::setBackground(bool on, Handler& handler) {
    if (on == inBackground_) {
        return;  // minimising also loses focus: report the change once
    }
    inBackground_ = on;
    if (on) {
        handler.background();
    } else {
        handler.foreground();
    }
}

// Reports a pointer event in surface pixels. A pointer is followed from a began
// inside the surface; outside it, it is held at the surface's edge.
void SdlWindow::report(Handler& handler, TouchPhase phase, PointerId pointer, float x, float y) {
    const Size surface = renderer_->surfaceSize();
    auto down = std::find(down_.begin(), down_.end(), pointer);
    if (phase == TouchPhase::Began) {
        if (x < 0 || y < 0 || x > surface.width || y > surface.height) {
            return;  // in the bars
        }
        if (down == down_.end()) {
            down_.push_back(pointer);
        }
    } else if (down == down_.end()) {
        return;
    } else if (phase == TouchPhase::Ended) {
        down_.erase(down);
    }
    x = std::clamp(x, 0.0f, surface.width);
    y = std::clamp(y, 0.0f, surface.height);
    handler.pointer(phase, pointer, x, y);
}

void SdlWindow::handle(const SDL_Event& e, Handler& handler) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            // Touch screens also report as a mouse; their finger events count instead.
            if ((e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which) ==
                SDL_TOUCH_MOUSEID) {
                return;
            }
            float x = float(e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x);
            float y = float(e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y);
            toPixels(x, y);
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
                !mouseDown_) {
                mouseDown_ = true;
                report(handler, TouchPhase::Began, kMouse, x, y);
            } else if (e.type == SDL_MOUSEMOTION && mouseDown_) {
                // The button was let go where the window did not see it (another
                // window had the focus): the touch ends here.
                const bool held = (e.motion.state & SDL_BUTTON_LMASK) != 0;
                if (!held) {
                    mouseDown_ = false;
                }
                report(handler, held ? TouchPhase::Moved : TouchPhase::Ended, kMouse, x, y);
            } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT &&
                       mouseDown_) {
                mouseDown_ = false;
                report(handler, TouchPhase::Ended, kMouse, x, y);
            }
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                return;  // made up from the mouse, which reports itself
            }
            Size px = pixelSize();  // finger positions are 0..1 of the window
            const Vec2 at =
                renderer_->outputToSurface({e.tfinger.x * px.width, e.tfinger.y * px.height});
            const PointerId pointer{int64_t(e.tfinger.touchId), int64_t(e.tfinger.fingerId)};
            const TouchPhase phase = e.type == SDL_FINGERDOWN     ? TouchPhase::Began
                                     : e.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                  : TouchPhase::Ended;
            report(handler, phase, pointer, at.x, at.y);
            return;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat != 0) {
                return;
            }
            if (e.key.keysym.sym == SDLK_F11) {
                toggleFullscreen();
            } else if (e.key.keysym.sym >= SDLK_0 && e.key.keysym.sym <= SDLK_9) {
                handler.digitKey(int(e.key.keysym.sym - SDLK_0));
            } else if (e.key.keysym.sym >= SDLK_KP_1 && e.key.keysym.sym <= SDLK_KP_9) {
                handler.digitKey(int(e.key.keysym.sym - SDLK_KP_1) + 1);
            } else if (e.key.keysym.sym == SDLK_KP_0) {
                handler.digitKey(0);
            }
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                e.key.keysym.sym == SDLK_AC_BACK) {
                handler.backKey();
            }
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setBackground(true, handler);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setBackground(false, handler);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    Size px = pixelSize();
                    handler.resized(int(px.width), int(px.height));
                    break;
                }
                default:
                    break;
            }
            return;
        case SDL_APP_DIDENTERBACKGROUND:
            setBackground(true, handler);
            return;
        case SDL_APP_WILLENTERFOREGROUND:
            setBackground(false, handler);
            return;
        case SDL_QUIT:
            if (!quit_) {
                quit_ = true;
                handler.quit();
            }
            return;
        default:
            return;
    }
}

}  // namespace mx
