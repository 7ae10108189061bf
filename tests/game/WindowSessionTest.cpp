// The game played in a real SDL window (offscreen video driver) through the desktop
// host's window session: what a player sees at window shapes other than the game's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "game/shell/HostMessages.h"
#include "harness/Backends.h"
#include "harness/Harness.h"
#include "harness/Playthrough.h"
#include "hosts/desktop/Autoplay.h"
#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/WindowSession.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

// Records the addresses it is asked to open; fails when told to.
class RecordingOpener final : public LinkOpener {
  public:
    // The list belongs to the caller and must outlive the opener. The session takes ownership of
    // the opener, so a test reads the list rather than the opener.
    explicit RecordingOpener(std::vector<std::string>& opened, bool works = true)
        : opened_(opened), works_(works) {}
    bool open(const std::string& address, std::string& error) override {
        if (!works_) {
            error = "xdg-open is not installed (not found on the PATH)";
            return false;
        }
        opened_.push_back(address);
        return true;
    }

  private:
    std::vector<std::string>& opened_;
    bool works_;
};

// Asks for the window's renderer to be created only after the session has started,
// the way the desktop host starts.
struct RendererAfterStart {};

// A window of a given size with the game started in it on a fresh data folder.
class WindowGame {
  public:
    // The tag picks this constructor, which differs from the other in leaving out the renderer;
    // the test must create it before the first frame is drawn.
    WindowGame(RendererAfterStart, int width, int height)
        : WindowGame(width, height, {}, nullptr, {}, false) {}
    WindowGame(int width, int height, SessionSettings settings = {},
               std::unique_ptr<LinkOpener> opener = nullptr, WindowSession::Clock clock = {},
               bool withRenderer = true) {
        std::string error;
        window = withRenderer ? mx::SdlWindow::create(width, height, error)
                              : mx::SdlWindow::open(width, height, error);
        if (!window) {
            // A constructor cannot skip a test, so it stops here with `window` and `session` null
            // and the reason kept. Each user must check `window` before touching anything else.
            skipReason = error;
            return;
        }
        mx::DirectorConfig config =
            makeWindowConfig(builtContentDir(), data.path(), *window, false);
        config.seed = 1;
        // The director has to be installed before its events are listened to and before the
        // session is made.
        mx::Director::install(std::move(config)).setAnimationInterval(1.0 / 60);
        // The listener holds `this`, so the object must stay where it is for as long as the
        // director is installed.
        mx::Director::get().events().setListener([this](const mx::Event& e) {
            if (e.type == "log") {
                logs.push_back(*e.field("text"));
            }
        });
        session = std::make_unique<WindowSession>(*window, portraitSurface(window->pixelSize()),
                                                  std::move(settings), std::move(opener),
                                                  std::move(clock));
    }
    ~WindowGame() {
        // The session goes before the director it was started on. A null window means that the
        // constructor returned before installing a director, so there is none to uninstall. The
        // window itself is destroyed after this body, as a member.
        session.reset();
        if (window) {
            mx::Director::uninstall();
        }
    }

    // The whole window as the player would see it now.
    mx::Image screenshot() {
        // Builds the draw list from the scene as it stands, without running a frame, so taking a
        // picture does not move the game on.
        mx::RenderList frame;
        mx::Director::get().buildFrame(frame);
        std::string error;
        const std::string path = data.file("shot.png");
        EXPECT_TRUE(window->renderer().screenshot(frame, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        auto image = mx::makePngCodec()->decode(bytes, mx::ImageLimits{8192, 8192}, error);
        EXPECT_TRUE(image) << error;
        // A failed decode gives an empty image. Callers check its size before they index its
        // pixels.
        return image ? *image : mx::Image{};
    }

    // Pushes the events into SDL's queue, then runs one frame the way the host does.
    void frame(const std::vector<SDL_Event>& events = {}) {
        // Each event is copied because SDL_PushEvent takes a pointer to a non-const event; SDL
        // then keeps its own copy in the queue.
        for (SDL_Event e : events) {
            SDL_PushEvent(&e);
        }
        // The queue is emptied into the session before the frame runs, so the events passed in one
        // call belong to one and the same frame.
        window->poll(*session);
        session->runFrame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
    // A mouse click at a point of the window, pressed for one frame.
    void click(mx::Vec2 at) {
        // Press and release go in separate calls, so the game runs a frame with the button held
        // down.
        frame({mouse(SDL_MOUSEBUTTONDOWN, at)});
        frame({mouse(SDL_MOUSEBUTTONUP, at)});
    }
    static SDL_Event mouse(Uint32 type, mx::Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // Window coordinates with y pointing down. Fractions are cut off, so 100.7 becomes 100.
        e.button.x = int(at.x);
        e.button.y = int(at.y);
        return e;
    }
    static SDL_Event motion(mx::Vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        // Marks the left button as held, which makes the motion a drag rather than a plain hover.
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
        return e;
    }
    static SDL_Event windowEvent(SDL_WindowEventID event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = Uint8(event);
        return e;
    }
    static SDL_Event key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    }
    bool loggedPart(const std::string& part) const {
        // Looks through the log lines gathered since this game was built, so a match may come from
        // any earlier moment of it.
        for (const std::string& line : logs) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared first and therefore destroyed last: the folder outlives the window and the session
    // that work with files in it.
    mx::testing::TempDir data;
    std::vector<std::string> logs;
    // Declared before the session, which is built on a reference to it, so that it is also
    // destroyed after it.
    std::unique_ptr<mx::SdlWindow> window;
    std::unique_ptr<WindowSession> session;
    std::string skipReason;
};

TEST(WindowStart, TheFirstFrameShowsTheTitleWithItsPicturesWhenTheRendererComesLast) {
    WindowGame game(RendererAfterStart{}, 768, 1024);
    if (!game.window) {
        GTEST_SKIP() << "no window here: " << game.skipReason;
    }
    // Lays out the title while the window has no renderer yet. The renderer is made afterwards,
    // and the first frame must still come out complete.
    game.session->start();
    std::string error;
    ASSERT_TRUE(game.window->createRenderer(error)) << error;
    // The surface the title was laid out on is the one the renderer draws.
    EXPECT_EQ(game.window->pixelSize(), mx::Size(768, 1024));
    game.session->runFrame();
    // Read straight after the first frame, because the screenshot below draws again and would hide
    // anything missing from it.
    std::vector<mx::Color4B> shown;
    const int points[][2] = {{384, 100}, {60, 300}, {270, 600}, {300, 700}, {150, 960}};
    for (const auto& p : points) {
        shown.push_back(game.window->renderer().readPixel(p[0], p[1]));
    }
    // The same frame drawn again with every picture at hand.
    const mx::Image full = game.screenshot();
    // Fatal, since the index below assumes rows of 768 pixels and an empty image has none to read.
    ASSERT_EQ(full.width, 768);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Four bytes to a pixel, rows from the top: the point (60, 300) starts at byte (300 * 768
        // + 60) * 4 = 921840.
        const uint8_t* q = &full.rgba[(size_t(points[i][1]) * 768 + points[i][0]) * 4];
        // Compares red, green and blue and leaves alpha out.
        EXPECT_EQ((std::vector<int>{shown[i].r, shown[i].g, shown[i].b}),
                  (std::vector<int>{q[0], q[1], q[2]}))
            << "at " << points[i][0] << "," << points[i][1];
    }
}

struct WindowShape {
    int width, height;
    // Where the 3:4 surface lies in the window.
    int left, top, right, bottom;
};

class WindowShapes : public ::testing::TestWithParam<WindowShape> {};

// Counts the pixels outside the surface that are not the plain bar colour.
int strayPixels(const mx::Image& shot, const WindowShape& s) {
    int stray = 0;
    const mx::Color3B bar = mx::SurfaceView::kBarColor;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // The right and bottom edges are exclusive: with a surface from 370 to 910, column 909
            // is still the game's and column 910 belongs to the bar.
            if (x >= s.left && x < s.right && y >= s.top && y < s.bottom) {
                continue;
            }
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            stray += (p[0] != bar.r || p[1] != bar.g || p[2] != bar.b) ? 1 : 0;
        }
    }
    return stray;
}

TEST_P(WindowShapes, NothingOfTheGameIsDrawnOutsideItsPortraitSurface) {
    const WindowShape& s = GetParam();
    WindowGame game(s.width, s.height);
    if (!game.window) {
        GTEST_SKIP() << "no window here: " << game.skipReason;
    }
    // Checks the table row against the real layout first; with a wrong rectangle the count of
    // stray pixels would mean nothing.
    ASSERT_EQ(portraitSurface(game.window->pixelSize()),
              mx::Size(float(s.right - s.left), float(s.bottom - s.top)));
    // A later visit: the cleaning screen, whose tools wait below the tray and slide in.
    mx::Store& store = mx::Director::get().store();
    // Set before the session starts, so that the game finds a player who is past the first run and
    // has neither a diagnosis nor a first visit pending.
    store.setBool("isFirst", true);
    for (const char* key : {"char1Diag", "char2Diag", "playingFirst", "playingFirst2"}) {
        store.setBool(key, false);
    }
    game.session->start();
    Autoplay bot;
    int shots = 0;
    std::string screens;
    // Nine seconds at 60 frames a second, with a picture at every sixtieth frame, make the nine
    // shots expected at the end.
    for (int frame = 1; frame <= 60 * 9; ++frame) {
        game.session->runFrame();
        bot.update();
        if (frame % 60 == 0) {
            mx::Image shot = game.screenshot();
            // The size comes first because an empty image has no stray pixels and would pass the
            // count below.
            ASSERT_EQ(shot.width, s.width);
            ASSERT_EQ(shot.height, s.height);
            EXPECT_EQ(strayPixels(shot, s), 0)
                << "at " << frame / 60 << " s on "
                << mx::Director::get().getRunningScene()->className();
            ++shots;
        }
    }
    // Proves that the bot got as far as the cleaning screen, so the later shots do cover its
    // sliding tools.
    EXPECT_EQ(mx::Director::get().getRunningScene()->className(), "CleanBrace");
    EXPECT_EQ(shots, 9);
}

// The surface is the largest 3:4 rectangle that fits, centred. At 1280x720 it is 720 * 3 / 4 = 540
// wide, leaving (1280 - 540) / 2 = 370 on each side. At 1080x2400 it is 1080 * 4 / 3 = 1440 high,
// leaving 480 above and below.
INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes,
                         ::testing::Values(WindowShape{1280, 720, 370, 0, 910, 720},
                                           WindowShape{1080, 2400, 0, 480, 1080, 1920}));

// What reaches the running screen, in order: touches (with where they are), the
// back key, and the game going to the background (its host message).
class InputProbe final : public mx::Layer {
  public:
    std::string className() const override { return "InputProbe"; }
    void onTouchesBegan(const mx::Touches& t) override { record("began", t); }
    void onTouchesMoved(const mx::Touches& t) override { record("moved", t); }
    void onTouchesEnded(const mx::Touches& t) override { record("ended", t); }
    void keyBackClicked() override { seen.push_back("back"); }
    std::vector<std::string> seen;

  private:
    void record(const char* phase, const mx::Touches& t) {
        // Notes the first touch of the batch, in view coordinates cut to whole numbers, which
        // keeps the expected strings exact.
        seen.push_back(std::string(phase) + " " + std::to_string(int(t.at(0).view.x)) + "," +
                       std::to_string(int(t.at(0).view.y)));
    }
};

TEST(WindowInput, KeysAndTheLifecycleReachTheGameInOrderWithTheTouchesOfTheirFrame) {
    WindowGame game(768, 1024);
    if (!game.window) {
        GTEST_SKIP() << "no window here: " << game.skipReason;
    }
    game.session->start();
    game.frames(2);
    auto scene = mx::Scene::create();
    auto* probe = scene->addChild(std::make_shared<InputProbe>());
    probe->setTouchEnabled(true);
    probe->setKeypadEnabled(true);
    mx::Director::get().replaceScene(scene);
    game.frames(1);
    // Puts the host message into the probe's own list, so that its place among the touches and
    // keys can be checked.
    mx::Director::get().events().setListener([&](const mx::Event& e) {
        if (e.type == "host" && *e.field("name") == "stopSessionIfapplicationInBackGround") {
            probe->seen.push_back("background");
        }
    });

    // A child drags, presses back mid-drag, lifts the finger and leaves the window,
    // all within one frame.
    game.frame({WindowGame::mouse(SDL_MOUSEBUTTONDOWN, {100, 100}), WindowGame::motion({110, 120}),
                WindowGame::motion({115, 125}), WindowGame::key(SDLK_ESCAPE),
                WindowGame::motion({130, 140}), WindowGame::mouse(SDL_MOUSEBUTTONUP, {130, 140}),
                WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    // Moves that follow each other are merged into the latest, so (110, 120) never arrives. A key
    // ends the merging: the waiting move is delivered before "back", and the motion after the key
    // arrives as a move of its own.
    EXPECT_EQ(probe->seen,
              (std::vector<std::string>{"began 100,100", "moved 115,125", "back", "moved 130,140",
                                        "ended 130,140", "background"}));
    probe->seen.clear();
    game.frame({WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                WindowGame::key(SDLK_BACKSPACE), WindowGame::mouse(SDL_MOUSEBUTTONDOWN, {200, 300}),
                WindowGame::motion({210, 300}), WindowGame::key(SDLK_ESCAPE)});
    // Getting the focus back adds no entry, and a key that comes before the press stays before it.
    // Backspace and Escape both count as the back key.
    EXPECT_EQ(probe->seen,
              (std::vector<std::string>{"back", "began 200,300", "moved 210,300", "back"}));
}

// The title screen's links, through the window: SDL's events, the session, the gate.
class GateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SessionSettings settings;
        // The first address is the one behind the more-games button, the second the one behind the
        // privacy button.
        settings.links = {"https://studio.example/more-games", "https://studio.example/privacy"};
        settings.gateSeed = 5;
        startGame(settings, std::make_unique<RecordingOpener>(opened));
    }

    void startGame(SessionSettings settings, std::unique_ptr<LinkOpener> opener) {
        // The old game must be gone before the new one is built. Otherwise its destructor would
        // run after the new director was installed, and would uninstall that one.
        game.reset();
        // The session reads the fixture's `now` through this clock, so a test moves the time by
        // hand instead of waiting.
        game = std::make_unique<WindowGame>(768, 1024, std::move(settings), std::move(opener),
                                            [this] { return now; });
        if (!game->window) {
            // Reached from SetUp, this skip also keeps the test body from running.
            GTEST_SKIP() << "no window here: " << game->skipReason;
        }
        game->session->start();
        game->frames(150);  // the title screen's buttons have come in
    }

    // Clicks the title screen's button showing `file`.
    void clickButton(const std::string& file) {
        std::vector<mx::Node*> found = play::findShowing(file);
        // Exactly one match is required, so the click cannot land on the wrong one of two buttons
        // with the same picture.
        ASSERT_EQ(found.size(), 1u) << file;
        mx::Size size = found[0]->getContentSize();
        // From the node's own space to the world and then to the view, the coordinates in which
        // clicks are given.
        game->click(mx::Director::get().convertToView(
            found[0]->convertToWorldSpace({size.width / 2, size.height / 2})));
    }

    // Clicks the gate's keys for the digits of `number`.
    void type(const std::string& number) {
        for (char c : number) {
            // The key is looked up again for each digit. There is none to find while the gate is
            // locked, and the assertion then stops the typing.
            auto at = game->session->gate().keyCenter(std::string(1, c));
            ASSERT_TRUE(at) << c;
            game->click(*at);
        }
    }
    const ParentalGate& gate() { return game->session->gate(); }

    // The time the session sees, in seconds. It stands still unless a test changes it, however
    // many frames are run.
    double now = 1000;
    std::vector<std::string> opened;
    std::unique_ptr<WindowGame> game;
};

TEST_F(GateTest, TheRightNumberOpensTheLinkAndTheGameWaitsMeanwhile) {
    clickButton("more-apps.png");
    ASSERT_TRUE(gate().isOpen());
    EXPECT_EQ(gate().texts().at(2), numberInWords(gate().answer()));
    const double gameTime = mx::Director::get().time();
    const std::string answer = std::to_string(gate().answer());
    // Two digits leave the gate waiting. The last digit settles the answer, with no key to confirm
    // it.
    type(answer.substr(0, 2));
    // Frames go on being run under the gate, so an unchanged game time shows a pause and not
    // merely a lack of frames.
    game->frames(30);
    EXPECT_EQ(mx::Director::get().time(), gameTime) << "the game is paused under the gate";
    EXPECT_TRUE(opened.empty());
    type(answer.substr(2));
    EXPECT_FALSE(gate().isOpen());
    EXPECT_EQ(opened, std::vector<std::string>{"https://studio.example/more-games"});
    game->frames(2);
    EXPECT_GT(mx::Director::get().time(), gameTime);

    // The keyboard's digits answer too; the privacy policy has its own address.
    clickButton("privacy_policy_button.png");
    ASSERT_TRUE(gate().isOpen());
    std::vector<SDL_Event> keys;
    for (char c : std::to_string(gate().answer())) {
        // SDL's digit key codes follow one another as the characters do: '7' - '0' is 7, which
        // gives SDLK_7.
        keys.push_back(WindowGame::key(SDLK_0 + (c - '0')));
    }
    // All the digits arrive in a single frame, and the gate must still take them one by one.
    game->frame(keys);
    EXPECT_EQ(opened.back(), "https://studio.example/privacy");
}

TEST_F(GateTest, AWrongNumberOrBackClosesTheGateAndOpensNothing) {
    clickButton("more-apps.png");
    // Stays at three digits, since a shorter or longer number would not end the attempt in the
    // same way: 999 turns into 998, not 1000.
    std::string wrong = std::to_string(gate().answer() == 999 ? 998 : gate().answer() + 1);
    type(wrong);
    EXPECT_FALSE(gate().isOpen());

    clickButton("more-apps.png");
    ASSERT_TRUE(gate().isOpen());
    type(std::to_string(gate().answer()).substr(0, 2));
    game->click(*gate().keyCenter("Back"));
    EXPECT_FALSE(gate().isOpen());

    clickButton("more-apps.png");
    game->frame({WindowGame::key(SDLK_ESCAPE)});  // the back key
    EXPECT_FALSE(gate().isOpen());
    // One wrong answer and two retreats do not lock the gate, whereas two wrong answers do, so
    // going back is not counted as a wrong answer.
    EXPECT_EQ(game->session->gate().isLocked(), false);
    EXPECT_EQ(mx::Director::get().getRunningScene()->className(), "HelloWorld")
        << "the back key went to the gate, not to the game";
    EXPECT_TRUE(opened.empty());
}

// The game's music and sounds, as the headless audio device holds them.
struct GameSound {
    // Bound when the object is made, so it must be created after the game has started and not be
    // used once that game is replaced. The cast throws if the device is not the headless one.
    mx::HeadlessAudioDevice& device =
        dynamic_cast<mx::HeadlessAudioDevice&>(mx::Director::get().audio().device());
    bool musicPlays() const { return device.isMusicPlaying(); }
    int effectsPlaying() const {
        // Paused effects stay in the device's list, so they have to be left out of the count.
        return int(std::count_if(device.effects().begin(), device.effects().end(),
                                 [](const auto& e) { return !e.paused; }));
    }
};

TEST_F(GateTest, TheGameIsSilentUnderTheGateAndItsSoundComesBackAfter) {
    GameSound sound;
    ASSERT_TRUE(sound.musicPlays());
    // The three ways to close the gate, in one game. They hold a single wrong answer, which is not
    // enough to lock it.
    for (const char* close : {"right answer", "Back key", "wrong answer"}) {
        SCOPED_TRACE(close);
        clickButton("more-apps.png");  // with its click
        ASSERT_TRUE(gate().isOpen());
        EXPECT_FALSE(sound.musicPlays());
        EXPECT_EQ(sound.effectsPlaying(), 0);
        // Leaving the window and coming back does not bring the sound back under the gate.
        game->frame({WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
        game->frame({WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
        ASSERT_TRUE(gate().isOpen());
        EXPECT_FALSE(sound.musicPlays());
        EXPECT_EQ(sound.effectsPlaying(), 0);

        const int answer = gate().answer();
        // Made into a string because comparing two char pointers would compare addresses, not
        // text.
        if (close == std::string("right answer")) {
            type(std::to_string(answer));
        } else if (close == std::string("Back key")) {
            game->frame({WindowGame::key(SDLK_ESCAPE)});
        } else {
            type(std::to_string(answer == 999 ? 998 : answer + 1));
        }
        ASSERT_FALSE(gate().isOpen());
        EXPECT_TRUE(sound.musicPlays());
        // The click was paused by the gate, not stopped, so it is still in the list and runs on.
        EXPECT_GT(sound.effectsPlaying(), 0) << "the button's click plays on";
    }
    EXPECT_EQ(mx::Director::get().getRunningScene()->className(), "HelloWorld");
}

TEST_F(GateTest, MutedMusicStaysMutedAfterTheGate) {
    GameSound sound;
    clickButton("play.png");
    game->frames(120);
    clickButton("setting.png");
    game->frames(60);
    clickButton("volume.png");
    // Confirms that the volume button really muted the music; without that, the last check would
    // prove nothing.
    ASSERT_FALSE(sound.musicPlays());
    // Opens the gate through a host message, as the game has left the title screen and its link
    // buttons by now.
    host::send("openCrossPromoteApp", {{"appURL", "https://apps.example/some-app"}});
    game->frame();
    ASSERT_TRUE(gate().isOpen());
    // Losing and regaining the focus is a second occasion on which music could be started again,
    // so it is tried under the gate as well.
    game->frame({WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    game->frame({WindowGame::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    type(std::to_string(gate().answer()));
    // One opened link shows that the answer was accepted and the gate has closed, so the music is
    // checked after it and not under it.
    ASSERT_EQ(opened.size(), 1u);
    game->frames(2);
    EXPECT_FALSE(sound.musicPlays());
}

TEST_F(GateTest, RepeatedWrongAnswersLockTheGateForAWhile) {
    for (int i = 0; i < 2; ++i) {
        clickButton("more-apps.png");
        // Wrong but still three digits long: 100 turns into 101, as 99 would leave the attempt
        // unfinished.
        type(std::to_string(gate().answer() == 100 ? 101 : gate().answer() - 1));
    }
    clickButton("more-apps.png");
    EXPECT_TRUE(gate().isLocked());
    // A locked gate has no digit keys, so no answer can be typed; "Back" remains as the way out.
    EXPECT_FALSE(gate().keyCenter("1"));
    game->click(*gate().keyCenter("Back"));
    // The clock has not moved since the lock began, so this lands exactly on its end. The gate
    // must be usable at that very moment, not just after it.
    now += ParentalGate::kFirstLockSeconds;
    clickButton("more-apps.png");
    EXPECT_FALSE(gate().isLocked());
    type(std::to_string(gate().answer()));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(GateTest, APromotedAppOpensItsOwnAddressAfterTheGate) {
    // What the promotion popup sends when the child accepts its offer.
    host::send("openCrossPromoteApp", {{"appURL", "market://details?id=some.app"}});
    // The message is acted on in the next frame, so the gate is looked at after one has run.
    game->frame();
    EXPECT_FALSE(gate().isOpen());
    EXPECT_TRUE(game->loggedPart("not opening the promoted app: only http and https"));
    host::send("openCrossPromoteApp", {{"appURL", "https://apps.example/some-app"}});
    game->frame();
    ASSERT_TRUE(gate().isOpen());
    type(std::to_string(gate().answer()));
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example/some-app"});
}

TEST_F(GateTest, AdvertisingAndAnalyticsGoToTheLogOnlyUnlessVerbose) {
    // A fresh game for each setting, so log lines from the quiet run cannot count for the verbose
    // one.
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        SessionSettings settings;
        settings.verbose = verbose;
        startGame(settings, std::make_unique<RecordingOpener>(opened));
        ::testing::internal::CaptureStdout();
        clickButton("play.png");
        game->frames(200);  // the selection screen asks for an interstitial after 2 s
        const std::string printed = ::testing::internal::GetCapturedStdout();
        const bool inLog =
            game->loggedPart("[host] {\"calling_method_name\":\"callAdmobIntersitial\"}");
        EXPECT_EQ(printed.find("callAdmobIntersitial") != std::string::npos, verbose) << printed;
        EXPECT_EQ(printed.find("\"startFlurry\"") != std::string::npos, verbose) << printed;
        // The message goes to one place or the other, never to both: to the log when quiet, to
        // standard output when verbose.
        EXPECT_EQ(inLog, !verbose);
        EXPECT_EQ(mx::Director::get().getRunningScene()->className(), "BraceSelection");
    }
}

TEST_F(GateTest, AddressesThatAreNotWebAddressesAreRefusedBeforeAnyGate) {
    SessionSettings settings;
    settings.links = {"", "file:///etc/passwd"};
    startGame(settings, std::make_unique<RecordingOpener>(opened));
    clickButton("more-apps.png");
    EXPECT_FALSE(gate().isOpen());
    EXPECT_TRUE(game->loggedPart("not opening more games: no address is set"));
    clickButton("privacy_policy_button.png");
    EXPECT_FALSE(gate().isOpen());
    EXPECT_TRUE(game->loggedPart("only http and https"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(GateTest, WithoutXdgOpenTheLinkIsLoggedAndTheGameGoesOn) {
    SessionSettings settings;
    settings.links = {"https://studio.example/more-games", ""};
    // Uses the real opener with a program name that does not exist, so the failure comes from the
    // attempt to start it.
    startGame(settings, std::make_unique<ProgramOpener>("molarix-test-no-such-opener"));
    clickButton("more-apps.png");
    type(std::to_string(gate().answer()));
    EXPECT_TRUE(
        game->loggedPart("cannot open https://studio.example/more-games: "
                         "molarix-test-no-such-opener is not installed"));
    const double before = mx::Director::get().time();
    game->frames(3);
    // The time moves on, so the gate no longer holds the game although the link could not be
    // opened.
    EXPECT_GT(mx::Director::get().time(), before);
}

TEST(ParentalGateMonkey, TenThousandRandomTapsNeverOpenALink) {
    mx::testing::TempDir data;
    mx::HeadlessOptions o;
    o.contentDir = builtContentDir();
    o.writableDir = data.path();
    mx::Director::install(mx::makeHeadlessConfig(o));
    // Both this seed and the one below are fixed, so a failing run can be repeated with the same
    // taps.
    ParentalGate gate(11);
    std::mt19937 random(3);
    const mx::Size surface{768, 1024};
    double now = 0;
    int opened = 0, attempts = 0;
    for (int tap = 0; tap < 10000; ++tap, now += 1.0 / 3) {  // a child's three taps a second
        // Opened again whenever it has closed, whether after a wrong answer or by "Back". Each
        // opening counts as an attempt.
        if (!gate.isOpen()) {
            gate.open("https://studio.example/more-games", surface, now);
            ++attempts;
        }
        // Half the taps land on a key, the others anywhere.
        mx::Vec2 at(std::uniform_real_distribution<float>(0, surface.width)(random),
                    std::uniform_real_distribution<float>(0, surface.height)(random));
        const char* labels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Back"};
        if (random() % 2 == 0) {
            // A locked gate has no digit keys. The lookup is then empty and the tap keeps its
            // random point.
            if (auto key = gate.keyCenter(labels[random() % 11])) {
                at = *key;
            }
        }
        gate.touch(mx::TouchPhase::Began, {0, at}, now);
        // The result of the release tells whether a link should be opened. Press and release share
        // one point and one time, so they make a clean tap.
        opened += gate.touch(mx::TouchPhase::Ended, {0, at}, now) ? 1 : 0;
    }
    EXPECT_EQ(opened, 0);
    // Guards against an empty success: had the gate stayed open or locked most of the time, no
    // link would have opened either.
    EXPECT_GT(attempts, 100);
    mx::Director::uninstall();
}

// Covers the joints of the wording: a round hundred has no "and", a number from ten to nineteen is
// one word, and a hyphen appears when both tens and units are present.
TEST(ParentalGateWords, NumbersReadAsAGrownUpWritesThem) {
    const std::pair<int, const char*> cases[] = {
        {100, "one hundred"},
        {105, "one hundred and five"},
        {462, "four hundred and sixty-two"},
        {719, "seven hundred and nineteen"},
        {990, "nine hundred and ninety"},
        {999, "nine hundred and ninety-nine"},
    };
    for (const auto& [n, words] : cases) {
        EXPECT_EQ(numberInWords(n), words);
    }
}

TEST(LinkAddresses, OnlyWebAddressesGoToTheBrowser) {
    const std::pair<const char*, bool> cases[] = {
        {"https://studio.example/more", true},
        {"HTTP://studio.example", true},
        {"https://studio.example?x=1&y=$(id)", true},
        {"", false},
        {"ftp://studio.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://studio.example/a b", false},
        {"https://studio.example/\n", false},
        {"https://studio.example/\x01", false},
        {"market://details?id=x", false},
        {"-https://studio.example", false},
    };
    for (const auto& [address, ok] : cases) {
        std::string why;
        EXPECT_EQ(isWebAddress(address, why), ok) << address;
        // A reason must be given exactly when the address is refused, since the session puts it in
        // the log.
        EXPECT_EQ(why.empty(), ok) << address;
    }
}

TEST(LinkOpening, TheAddressIsTheProgramsOneArgumentWithoutAShell) {
    mx::testing::TempDir dir;
    const std::string script = dir.file("fake-open");
    const std::string record = dir.file("args");
    {
        std::ofstream out(script);
        // The script writes the number of its arguments and then each one on its own line. The
        // shell's printf repeats its format until the arguments run out.
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    ProgramOpener opener(script);
    // If a shell read this, it would run the commands inside and cut the address at "&" and ";".
    // Arriving unchanged as one argument shows that none did.
    const std::string address = "https://studio.example/?a=1&b=$(touch pwned);echo`id`";
    std::string error;
    ASSERT_TRUE(opener.open(address, error)) << error;
    // The program runs beside the test. Each poll collects it if it has ended, and the record is
    // complete once nothing is running.
    while (opener.running() > 0) {
        EXPECT_TRUE(opener.poll().empty());  // reaped without blocking, exit status 0
        std::this_thread::yield();
    }
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address);
    // A relative path: the file would have appeared in the current directory if the command inside
    // the address had been run.
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    ProgramOpener missing("molarix-test-no-such-opener");
    // A program that cannot be found is reported by open() itself, not by a later poll.
    EXPECT_FALSE(missing.open(address, error));
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;
}

}  // namespace
}  // namespace molarix::testing
