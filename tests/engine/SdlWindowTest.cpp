// The desktop window's event pump, fed with SDL events on the offscreen video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/TouchQueue.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx {
namespace {

// Feeds hand-built SDL events to SdlWindow::poll and checks what its handler was told. The first
// fixture's handler writes each call down as a short string, so one comparison covers the kind,
// pointer, position and order of a whole batch. The second fixture's handler passes pointer calls
// to a TouchQueue, which is drained into the director after the poll, and a probe layer shows
// which touches came out. In both, the whole batch is pushed before the single poll, and the
// window outlives the batch, so a press in one batch can still be held in the next.
class Recorder : public SdlWindow::Handler {
  public:
    std::vector<std::string> calls;
    // The phase is used as an index, so names must follow the order of TouchPhase. A finger is
    // written as device:finger, and positions are cut to whole numbers: finger 0 of device 7 at
    // 150.0, 100.0 gives "began 7:0 150,100".
    void pointer(TouchPhase phase, PointerId p, float x, float y) override {
        const char* names[] = {"began", "moved", "ended"};
        std::string who = p == SdlWindow::kMouse
                              ? "mouse"
                              : std::to_string(p.device) + ":" + std::to_string(p.finger);
        calls.push_back(std::string(names[int(phase)]) + " " + who + " " + std::to_string(int(x)) +
                        "," + std::to_string(int(y)));
    }
    void backKey() override { calls.push_back("back"); }
    void background() override { calls.push_back("background"); }
    void foreground() override { calls.push_back("foreground"); }
    void quit() override { calls.push_back("quit"); }
};

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The state field tells which buttons are held during the motion. With held false this is a plain
// hover, or the first sign that a release was missed.
SDL_Event mouseMotion(int x, int y, bool held = true) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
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

// Finger positions are fractions of the window, not pixels as for the mouse: 0.5, 0.25 in a 300 x
// 400 window is 150,100. The default device only has to differ from SDL_MOUSE_TOUCHID.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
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
            // Skipping in SetUp also keeps the test body from running, so the bodies may use the
            // window without a null check.
            GTEST_SKIP() << "no window here: " << error;
        }
        Recorder startup;  // whatever the driver reports on opening
        // Polled into a recorder that is thrown away, or these reports would turn up in the first
        // feed's result.
        window->poll(startup);
    }

    // Returns only the calls this batch caused, as each feed has a fresh recorder. Pass running to
    // learn what poll returned as well.
    std::vector<std::string> feed(const std::vector<SDL_Event>& events, bool* running = nullptr) {
        // Copied on purpose: SDL_PushEvent takes a pointer to a non-const event, and SDL keeps its
        // own copy in the queue.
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

TEST_F(SdlWindowTest, TheMouseIsOnePointerAndMovesOnlyWhilePressed) {
    // The positions expected below equal the window positions only at this size.
    ASSERT_EQ(window->pixelSize(), Size(300, 400));
    auto calls =
        feed({mouseMotion(5, 5, false), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20),
              mouseMotion(30, 40), mouseButton(SDL_MOUSEBUTTONUP, 50, 60), mouseMotion(70, 80)});
    // Five events make three calls: the motion before the press and the one after the release are
    // silent.
    EXPECT_EQ(calls, (std::vector<std::string>{"began mouse 10,20", "moved mouse 30,40",
                                               "ended mouse 50,60"}));
}

TEST_F(SdlWindowTest, AButtonLetGoUnseenEndsTheMouseTouchAtTheNextMotion) {
    auto calls = feed({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), mouseMotion(30, 40, false),
                       mouseMotion(50, 60, false)});
    // The motion at 30,40 says no button is held, so it becomes the missing release. By the next
    // motion no touch is left, and it reports nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"began mouse 10,20", "ended mouse 30,40"}));
}

TEST_F(SdlWindowTest, FingersArePointersOfTheirOwnWithFullIdsAndTheMouseIsNoneOfThem) {
    // The id is 1099511627779. Cut to 32 bits it would be 3, and the strings below would show it.
    const SDL_FingerID big = (SDL_FingerID(1) << 40) + 3;
    auto calls =
        feed({finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f), mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20),
              finger(SDL_FINGERDOWN, big, 0.1f, 0.5f), finger(SDL_FINGERMOTION, 0, 0.1f, 0.5f),
              // Made up by SDL from the mouse: the mouse reports itself.
              finger(SDL_FINGERDOWN, 0, 0.2f, 0.2f, SDL_MOUSE_TOUCHID),
              finger(SDL_FINGERUP, big, 1, 1), finger(SDL_FINGERUP, 0, 1, 1)});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"began 7:0 150,100", "began mouse 10,20",
                                        "began 7:1099511627779 30,200", "moved 7:0 30,200",
                                        "ended 7:1099511627779 300,400", "ended 7:0 300,400"}));
}

TEST_F(SdlWindowTest, BackKeysAndLifecycleChangesAreReportedOnce) {
    auto calls =
        feed({key(SDLK_ESCAPE), key(SDLK_BACKSPACE), key(SDLK_AC_BACK), key(SDLK_a),
              windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
              windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
              windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    // The letter key reports nothing. Minimizing and then losing focus is one step into the
    // background, restoring and gaining focus one step back; the last focus loss is a new change
    // and counts again.
    EXPECT_EQ(calls, (std::vector<std::string>{"back", "back", "back", "background", "foreground",
                                               "background"}));
    // Starts true, so the false expected below can only come from poll.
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
    // Must come before the events: presenting the frame is what gives the window the surface its
    // touches are measured on.
    window->renderer().present(frame);
    auto calls = feed({mouseButton(SDL_MOUSEBUTTONDOWN, 75, 0), mouseMotion(225, 400),
                       mouseButton(SDL_MOUSEBUTTONUP, 150, 200)});
    // Window x less the bar of 75 gives surface x: 75 becomes 0, 225 becomes 150 and 150 becomes
    // 75.
    EXPECT_EQ(calls, (std::vector<std::string>{"began mouse 0,0", "moved mouse 150,400",
                                               "ended mouse 75,200"}));
    // A touch that goes down in a bar is no touch; one that wanders into a bar stays
    // at the surface's edge.
    calls = feed({mouseButton(SDL_MOUSEBUTTONDOWN, 20, 100), mouseMotion(100, 100),
                  mouseButton(SDL_MOUSEBUTTONUP, 100, 100), finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f),
                  finger(SDL_FINGERMOTION, 1, 0.95f, 0.5f), finger(SDL_FINGERUP, 1, 0.0f, 0.5f)});
    // The mouse went down at 20, inside the left bar, so its later move and release are dropped
    // although they lie on the surface. The finger at 0.95 is at window x 285, 210 on the surface,
    // held to 150; at 0.0 it is at -75, held to 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"began 7:1 75,200", "moved 7:1 150,200",
                                               "ended 7:1 0,200"}));
}

TEST_F(SdlWindowTest, F11TogglesFullScreen) {
    ASSERT_FALSE(window->isFullscreen());
    // The window uses the key itself, so the handler hears nothing of it.
    EXPECT_TRUE(feed({key(SDLK_F11)}).empty());
    EXPECT_TRUE(window->isFullscreen());
    feed({key(SDLK_F11)});
    EXPECT_FALSE(window->isFullscreen());
}

// The window's input through a touch queue, drained once a frame, into the
// director's dispatch, as the desktop host plays.
class WindowTouchTest : public testing::HeadlessDirectorTest {
  protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        std::string error;
        window = SdlWindow::create(768, 1024, error);
        if (!window) {
            GTEST_SKIP() << "no window here: " << error;
        }
        // probeScene fills in layer through the pointer, so the layer can be used only after this
        // line.
        director().runWithScene(probeScene("Screen", &layer));
        layer->setTouchEnabled(true);
        frames(1);
    }

    // Keeps a reference, so the queue has to outlive the handler; frame() makes a new handler for
    // each poll. Calls other than pointer are dropped.
    struct ToQueue : SdlWindow::Handler {
        explicit ToQueue(TouchQueue& q) : queue(q) {}
        void pointer(TouchPhase phase, PointerId p, float x, float y) override {
            queue.push(phase, p, {x, y});
        }
        void backKey() override {}
        void background() override {}
        void foreground() override {}
        void quit() override {}
        TouchQueue& queue;
    };

    // Pushes the events, then runs one frame as the host does.
    void frame(const std::vector<SDL_Event>& events) {
        for (SDL_Event e : events) {
            SDL_PushEvent(&e);
        }
        ToQueue handler(queue);
        window->poll(handler);
        // Draining only after the poll has taken in every event lets the queue merge the moves.
        // Each touch then goes to the director alone, in queue order.
        queue.drain([this](TouchPhase phase, const TouchInput& t) {
            director().handleTouches(phase, {t});
        });
        frames(1);
    }

    std::unique_ptr<SdlWindow> window;
    TouchQueue queue;
    testing::ProbeLayer* layer = nullptr;
};

TEST_F(WindowTouchTest, ABurstOfMotionInOneFrameReachesTheScreenAsOneMove) {
    std::vector<SDL_Event> burst{mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100)};
    // The last of the fifty moves ends at 150,200, the only position the layer should see.
    for (int i = 1; i <= 50; ++i) {
        burst.push_back(mouseMotion(100 + i, 100 + 2 * i));
    }
    frame(burst);
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"began:0", "moved:0"}));
    // The window counts y from the top and the layer from the bottom, so 200 down is 824 up.
    EXPECT_EQ(layer->lastTouches.at(0).location, Vec2(150, 1024 - 200));

    // Began and ended in the same frame as the moves keep their places around them.
    layer->calls.clear();
    // The mouse is still down from the first burst, so these moves continue that touch.
    burst = {mouseMotion(160, 210)};
    for (int i = 0; i < 20; ++i) {
        burst.push_back(mouseMotion(170 + i, 220));
    }
    burst.push_back(mouseButton(SDL_MOUSEBUTTONUP, 190, 220));
    // A new touch in the same frame gets id 0 again, as the old one has ended. Its moves must not
    // merge with those before the release.
    burst.push_back(mouseButton(SDL_MOUSEBUTTONDOWN, 300, 300));
    burst.push_back(mouseMotion(310, 310));
    burst.push_back(mouseMotion(320, 320));
    frame(burst);
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"moved:0", "ended:0", "began:0", "moved:0"}));
    EXPECT_EQ(layer->lastTouches.at(0).location, Vec2(320, 1024 - 320));
}

TEST_F(WindowTouchTest, FingersAndTheMouseAreSeparateTouchesAtOnce) {
    frame({finger(SDL_FINGERDOWN, SDL_FingerID(1) << 40, 0.25f, 0.5f),
           mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100), finger(SDL_FINGERDOWN, 0, 0.75f, 0.5f),
           finger(SDL_FINGERMOTION, SDL_FingerID(1) << 40, 0.3f, 0.5f),
           finger(SDL_FINGERMOTION, 0, 0.7f, 0.5f), mouseMotion(120, 120)});
    // Ids go by the order of going down: first finger 0, mouse 1, second finger 2. The first
    // finger's SDL id, 1 shifted by 40, would become 0 in 32 bits and clash with the second
    // finger's.
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"began:0", "began:1", "began:2", "moved:0",
                                                      "moved:2", "moved:1"}));
    layer->calls.clear();
    // The first finger lifts; a new one takes the free id.
    frame({finger(SDL_FINGERUP, SDL_FingerID(1) << 40, 0.3f, 0.5f),
           finger(SDL_FINGERDOWN, 9, 0.5f, 0.1f)});
    // The mouse and the other finger are still down and keep 1 and 2.
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"ended:0", "began:0"}));
}

}  // namespace
}  // namespace mx
