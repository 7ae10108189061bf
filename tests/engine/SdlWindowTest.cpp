// The desktop window's event pump, fed with SDL events on the offscreen video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/SdlWindow.h"

namespace mx {
namespace {

class Recorder : public SdlWindow::Handler {
  public:
    std::vector<std::string> calls;
    void touchBegan(long id, float x, float y) override { add("began", id, x, y); }
    void touchMoved(long id, float x, float y) override { add("moved", id, x, y); }
    void touchEnded(long id, float x, float y) override { add("ended", id, x, y); }
    void backKey() override { calls.push_back("back"); }
    void background() override { calls.push_back("background"); }
    void foreground() override { calls.push_back("foreground"); }
    void quit() override { calls.push_back("quit"); }

  private:
    void add(const char* what, long id, float x, float y) {
        calls.push_back(std::string(what) + " " + std::to_string(id) + " " +
                        std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
};

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class SdlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window = SdlWindow::create(300, 400, error);
        if (!window) {
            GTEST_SKIP() << "no window here: " << error;
        }
        Recorder startup;  // whatever the driver reports on opening
        window->poll(startup);
    }

    std::vector<std::string> feed(const std::vector<SDL_Event>& events, bool* running = nullptr) {
        for (SDL_Event e : events) {
            SDL_PushEvent(&e);
        }
        Recorder r;
        bool stillRunning = window->poll(r);
        if (running) {
            *running = stillRunning;
        }
        return r.calls;
    }

    std::unique_ptr<SdlWindow> window;
};

TEST_F(SdlWindowTest, TheMouseIsTouchZeroAndMovesOnlyWhilePressed) {
    ASSERT_EQ(window->pixelSize(), Size(300, 400));
    auto calls =
        feed({mouseMotion(5, 5), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseMotion(30, 40),
              mouseButton(SDL_MOUSEBUTTONUP, 50, 60), mouseMotion(70, 80)});
    EXPECT_EQ(calls, (std::vector<std::string>{"began 0 10,20", "moved 0 30,40", "ended 0 50,60"}));
}

TEST_F(SdlWindowTest, FingersAreTouchesWithTheirIdsInPixels) {
    auto calls = feed({finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f),
                       finger(SDL_FINGERMOTION, 3, 0.1f, 0.5f), finger(SDL_FINGERUP, 3, 1, 1)});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"began 3 150,100", "moved 3 30,200", "ended 3 300,400"}));
}

TEST_F(SdlWindowTest, BackKeysAndLifecycleChangesAreReportedOnce) {
    auto calls =
        feed({key(SDLK_ESCAPE), key(SDLK_BACKSPACE), key(SDLK_AC_BACK), key(SDLK_a),
              windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
              windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
              windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ(calls, (std::vector<std::string>{"back", "back", "back", "background", "foreground",
                                               "background"}));
    bool running = true;
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_EQ(feed({q}, &running), std::vector<std::string>{"quit"});
    EXPECT_FALSE(running);
}

TEST_F(SdlWindowTest, AWindowOfAnotherShapeShowsTheWholeSurfaceAndTouchesFollowIt) {
    // A 300 x 400 window drawing a 150 x 400 surface: scaled 1, bars of 75 px left and right.
    RenderList frame;
    frame.surface = {150, 400};
    window->renderer().present(frame);
    auto calls = feed({mouseButton(SDL_MOUSEBUTTONDOWN, 75, 0), mouseMotion(225, 400),
                       mouseButton(SDL_MOUSEBUTTONUP, 150, 200)});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"began 0 0,0", "moved 0 150,400", "ended 0 75,200"}));
}

}  // namespace
}  // namespace mx
