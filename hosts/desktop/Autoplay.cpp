#include "hosts/desktop/Autoplay.h"

#include "engine/core/Director.h"
#include "game/shell/NativeHost.h"
#include "harness/Playthrough.h"
#include "hosts/desktop/AutoplayTreatments.h"

namespace molarix {
namespace {

constexpr double kSettleSeconds = 1.6;  // entry moves of a screen
constexpr double kTapAgain = 2.0;       // a tap that led nowhere is tried again
constexpr double kBackAgain = 2.0;
// Screens the bot cannot play: back to the title and round again.
constexpr double kBackOnOtherScreens = 4.0;

// Taps the first shown node showing `file`.
void tapFile(const std::string& file) {
    for (mx::Node* node : play::findShowing(file)) {
        if (node->isShown()) {
            const mx::Size size = node->getContentSize();
            const mx::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
            play::touchAt(mx::TouchPhase::Began, world);
            play::touchAt(mx::TouchPhase::Ended, world);
            return;
        }
    }
}

class TitlePlayer final : public ScreenPlayer {
  public:
    void step(double now) override {
        if (now >= nextTap_) {
            tapFile("play.png");
            nextTap_ = now + kTapAgain;
        }
    }

  private:
    double nextTap_ = 0;
};

class SelectionPlayer final : public ScreenPlayer {
  public:
    explicit SelectionPlayer(Visits& visits) : visits_(visits) {}
    void step(double now) override {
        if (now >= nextTap_) {
            tapFile(visits_.nextPatient == 1 ? "Dadezu.png" : "Ziza.png");
            visits_.nextPatient = 3 - visits_.nextPatient;
            nextTap_ = now + kTapAgain;
        }
    }

  private:
    Visits& visits_;
    double nextTap_ = 0;
};

std::unique_ptr<ScreenPlayer> makeTitle(Visits&) {
    return std::make_unique<TitlePlayer>();
}
std::unique_ptr<ScreenPlayer> makeSelection(Visits& visits) {
    return std::make_unique<SelectionPlayer>(visits);
}
std::unique_ptr<ScreenPlayer> makeCleaning(Visits&) {
    return makeCleaningPlayer();
}
std::unique_ptr<ScreenPlayer> makeBrushing(Visits&) {
    return makeBrushingPlayer();
}

// The screens the bot plays, and how long it gives each before it presses back
// (0: never; the title's back key would end the game).
struct ScreenEntry {
    const char* name;
    std::unique_ptr<ScreenPlayer> (*make)(Visits&);
    double backAfter;
};
constexpr ScreenEntry kScreens[] = {
    {"HelloWorld", makeTitle, 0},
    {"BraceSelection", makeSelection, 20},
    {"CleanBrace", makeCleaning, 60},
    {"BrushBrace", makeBrushing, 60},
};

const ScreenEntry* entryFor(const std::string& name) {
    for (const ScreenEntry& entry : kScreens) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

double backAfterOn(const std::string& name) {
    const ScreenEntry* entry = entryFor(name);
    return entry ? entry->backAfter : kBackOnOtherScreens;
}

}  // namespace

Autoplay::Autoplay() = default;
Autoplay::~Autoplay() = default;

void Autoplay::startScreen(const std::string& name, double now) {
    screen_ = name;
    screenSince_ = now;
    backPresses_ = 0;
    const ScreenEntry* entry = entryFor(name);
    player_ = entry ? entry->make(visits_) : nullptr;
}

void Autoplay::update() {
    mx::Director* director = mx::Director::current();
    if (!director || director->isInTransition() || director->hasEnded()) {
        return;
    }
    const mx::Scene* scene = director->getRunningScene();
    const std::string name = scene ? scene->className() : std::string();
    const double now = director->time();
    if (scene != scene_ || name != screen_) {
        scene_ = scene;
        startScreen(name, now);
    }
    const double on = now - screenSince_;
    if (on < kSettleSeconds) {
        return;
    }
    const double backAfter = backAfterOn(name);
    if (backAfter > 0 && on > backAfter) {
        // Every press after the first waits a little: the fade away takes time.
        const double sinceDue = on - backAfter;
        const int pressesDue = 1 + int(sinceDue / kBackAgain);
        if (pressesDue > backPresses_) {
            backPresses_ = pressesDue;
            molarix_back_key();
        }
        return;
    }
    if (player_) {
        player_->step(now);
    }
}

}  // namespace molarix
