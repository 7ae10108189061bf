// A seeded monkey plays the game the way a wild toddler would: taps anywhere, taps on
// whatever shows a picture, wandering drags, a second finger while the first is down,
// touch ends that never come, the back key, trips to the background. Stretches of
// purposeful play aim the current tool at its target, so it gets deep into the
// cleaning, brushing and drilling screens; quiet spells let the game settle. Every frame it
// checks that a screen runs, that each screen change reports one "scene" event, that
// a treatment screen left alone never strands the player, and every second that the
// stored values stay in their domains. At the end a purposeful player must still
// reach the braces screen from wherever the monkey left the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/services/Store.h"
#include "game/treatment/BrushBrace.h"
#include "game/treatment/CleanBrace.h"
#include "game/treatment/DrillBrace.h"
#include "game/treatment/WireBrace.h"
#include "harness/Harness.h"
#include "harness/PlayWire.h"
#include "harness/Playthrough.h"
#include "harness/ProgressCheck.h"
#include "tests/game/GameTest.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

using mx::TouchPhase;
using Nodes = std::vector<const mx::Node*>;

constexpr int kWidth = 768;
constexpr int kHeight = 1024;
constexpr double kQuietLimit = 6.0;       // seconds a treatment screen may keep touch off
constexpr double kFinishSeconds = 180.0;  // for the purposeful player to reach the braces
constexpr int kStoreCheckEvery = 60;      // frames
constexpr double kEntrySettle = 1.6;      // a screen's entry moves, before purposeful taps
const char* const kDirtFiles[] = {"green-drit.png", "green-dirt-2.png"};

// What the store holds when the monkey starts.
enum class Start {
    FirstLaunch,  // a first launch: every patient's first visit opens with the diagnosis
    LaterVisits,  // both patients past their first visit: the cleaning screen opens
    Mixed,        // patient 1 straight to brushing; patient 2 cleaning at stage 5
    Final,        // patient 1 due for the final screen; patient 2 cleaning at stage 3
    Braces,       // later visits, opened straight on the braces screen for patient 1
    Drilling,     // later visits, and the game opens on the drilling screen
};

struct MonkeyCase {
    const char* name;
    uint32_t seed;
    int frames;
    Start start;
    bool backOnTitle;  // the back key may end the game on the title; a fresh launch follows
};

const MonkeyCase kCases[] = {
    {"FirstLaunch", 11, 9000, Start::FirstLaunch, false},
    {"FirstLaunchLonger", 13, 12000, Start::FirstLaunch, false},
    {"FirstLaunchEnds", 12, 9000, Start::FirstLaunch, true},
    {"LaterVisits", 21, 9000, Start::LaterVisits, false},
    {"LaterVisitsLonger", 23, 12000, Start::LaterVisits, false},
    {"LaterVisitsEnds", 22, 9000, Start::LaterVisits, true},
    {"Mixed", 31, 12000, Start::Mixed, false},
    {"MixedEnds", 32, 9000, Start::Mixed, true},
    {"Final", 41, 9000, Start::Final, true},
    {"FinalLonger", 42, 12000, Start::Final, false},
    {"Drilling", 61, 9000, Start::Drilling, false},
    {"DrillingLonger", 62, 12000, Start::Drilling, true},
    // Seeds that once caught a hose and a suction tube on their way home (see
    // CleaningToolPickedUpOnItsWayHome below).
    {"CleaningHoseCaughtOnItsWayHome", 2377, 9000, Start::LaterVisits, false},
    {"CleaningSuctionCaughtOnItsWayHome", 2458, 9000, Start::Mixed, false},
    {"Braces", 51, 9000, Start::Braces, false},
    {"BracesLonger", 53, 12000, Start::Braces, false},
    {"BracesEnds", 52, 9000, Start::Braces, true},
};

void preset(mx::Store& store, Start start) {
    auto laterVisits = [&store](const char* diagnosis, const char* first) {
        store.setBool(diagnosis, false);
        store.setBool(first, false);
    };
    switch (start) {
        case Start::FirstLaunch:
            break;
        case Start::LaterVisits:
        case Start::Drilling:
            laterVisits("char1Diag", "playingFirst");
            laterVisits("char2Diag", "playingFirst2");
            break;
        case Start::Mixed:
            store.setBool("char1Diag", false);
            laterVisits("char2Diag", "playingFirst2");
            store.setInt("mouthNumber2", 5);
            break;
        case Start::Final:
            laterVisits("char1Diag", "playingFirst");
            store.setInt("mouthNumber", 9);
            laterVisits("char2Diag", "playingFirst2");
            store.setInt("mouthNumber2", 3);
            break;
        case Start::Braces:
            laterVisits("char1Diag", "playingFirst");
            laterVisits("char2Diag", "playingFirst2");
            store.setInt("characerSelect", 1);
            store.setInt("mouthNumber", 5);
            break;
    }
}

bool isTreatment(const std::string& scene) {
    return scene == "CleanBrace" || scene == "BrushBrace" || scene == "DrillBrace" ||
           scene == "WireBrace";
}

mx::Layer* screenLayer() {
    mx::Scene* scene = mx::Director::get().getRunningScene();
    if (!scene || scene->getChildren().empty()) {
        return nullptr;
    }
    return dynamic_cast<mx::Layer*>(scene->getChildren().front().get());
}

// The dirt spots still on the teeth: not falling and not fallen.
std::vector<mx::Node*> dirtLeft(const mx::Node* mouth) {
    std::vector<mx::Node*> out;
    for (const auto& child : mouth->getChildren()) {
        auto* sprite = dynamic_cast<mx::Sprite*>(child.get());
        if (!sprite || sprite->getNumberOfRunningActions() > 0 || sprite->getPositionY() <= 0) {
            continue;
        }
        for (const char* file : kDirtFiles) {
            if (sprite->getTextureFile() == file) {
                out.push_back(sprite);
            }
        }
    }
    return out;
}

// One piece of work on a treatment screen: the tool whose turn it is, its working
// end, where that end must go (asked before each move) and when the work is done.
struct Job {
    mx::Sprite* tool = nullptr;
    mx::Node* tip = nullptr;  // null: the tool's hidden hit sprite
    std::function<std::vector<mx::Vec2>()> targets;
    std::function<bool()> done;
    int maxMoves = 0;
};

std::optional<Job> brushingJob(BrushingTools* s) {
    if (!s->brushDone()) {
        return Job{s->brush(), nullptr,
                   [s] { return std::vector{play::rectangleACentre(s->character(), s->mouth())}; },
                   [s] { return s->brushDone(); }, 260};
    }
    if (!s->waterDone()) {
        return Job{s->waterHose(), nullptr, [s] { return std::vector{play::boxCentre(s->foam())}; },
                   [s] { return s->waterDone(); }, 120};
    }
    if (!s->suctionDone()) {
        return Job{s->suction(), nullptr, [s] { return std::vector{play::boxCentre(s->drool())}; },
                   [s] { return s->suctionDone(); }, 6};
    }
    return std::nullopt;
}

// The drilling screen's spots still on the teeth and not being worked.
std::vector<mx::Vec2> spotsLeft(const DrillBrace* s, std::vector<const mx::Sprite*> spots) {
    std::vector<mx::Vec2> out;
    for (const mx::Sprite* spot : spots) {
        if (spot->getPositionX() > 0 && spot->getNumberOfRunningActions() == 0) {
            out.push_back(play::rectangleACentre(s->mouth(), spot));
        }
    }
    return out;
}

std::optional<Job> drillingJob(DrillBrace* s) {
    switch (s->drillingStage()) {
        case DrillBrace::Stage::Drill:
            return Job{s->drill(), nullptr,
                       [s] {
                           return spotsLeft(s, {s->drillSpot(0), s->drillSpot(1), s->drillSpot(2)});
                       },
                       [s] { return s->drillDone(); }, 12};
        case DrillBrace::Stage::Injection:
            return Job{s->injection(), nullptr,
                       [s] {
                           return spotsLeft(s, {s->injectionSpot(0), s->injectionSpot(1)});
                       },
                       // The injection works each spot with touch off.
                       [] { return !play::screenTakesTouches(); }, 12};
        case DrillBrace::Stage::Laser:
            return Job{s->laser(), nullptr,
                       [s] {
                           return spotsLeft(s, {s->laserSpot(0), s->laserSpot(1), s->laserSpot(2)});
                       },
                       [s] { return s->drillingStage() != DrillBrace::Stage::Laser; }, 90};
        case DrillBrace::Stage::Done:
            break;
    }
    return std::nullopt;
}

// The work the screen waits for, if any touch work is due.
std::optional<Job> jobFor(Harness& h) {
    if (auto* s = h.screen<DrillBrace>()) {
        return drillingJob(s);
    }
    if (auto* s = h.screen<CleanBrace>()) {
        return s->toolPhase() == CleanBrace::Stage::ToolsIn ? brushingJob(s) : std::nullopt;
    }
    auto* s = h.screen<BrushBrace>();
    if (!s) {
        return std::nullopt;
    }
    switch (s->toolPhase()) {
        case BrushBrace::Stage::Remover: {
            mx::Node* mouth = s->mouth();
            auto targets = [mouth] {
                std::vector<mx::Vec2> out;
                for (mx::Node* spot : dirtLeft(mouth)) {
                    out.push_back(play::rectangleACentre(mouth, spot));
                }
                return out;
            };
            return Job{s->dirtRemover(), nullptr, targets,
                       [mouth] { return dirtLeft(mouth).empty(); }, 16};
        }
        case BrushBrace::Stage::Brushing:
            return brushingJob(s);
        case BrushBrace::Stage::Bleaching: {
            mx::Sprite* machine = s->bleachingMachine();
            return Job{
                machine, play::childShowing(machine, "bleaching-machine-lite.png"),
                [s] { return std::vector{play::rectangleACentre(s->character(), s->mouth())}; },
                // The bleaching runs with touch off.
                [] { return !play::screenTakesTouches(); }, 6};
        }
        case BrushBrace::Stage::Leaving:
            break;
    }
    return std::nullopt;
}

// Every tool of the screen but `tool`, for grabbing off them.
Nodes otherTools(Harness& h, const mx::Sprite* tool) {
    Nodes all;
    if (auto* s = h.screen<BrushingTools>()) {
        all = {s->brush(), s->waterHose(), s->suction()};
    }
    if (auto* s = h.screen<BrushBrace>()) {
        all.push_back(s->dirtRemover());
        all.push_back(s->bleachingMachine());
    }
    if (auto* s = h.screen<WireBrace>()) {
        all = {s->clip(0),    s->clip(1),     s->clip(2),     s->clip(3),   s->glueTool(),
               s->hookTool(), s->upperWire(), s->lowerWire(), s->weldTool()};
    }
    if (auto* s = h.screen<DrillBrace>()) {
        all = {s->drill(), s->injection(), s->laser()};
    }
    Nodes out;
    for (const mx::Node* n : all) {
        if (n != tool) {
            out.push_back(n);
        }
    }
    return out;
}

// What a grab must stay off: the other tools and the settings buttons, which take a
// touch before the screen does.
Nodes offLimits(Harness& h, const mx::Sprite* tool) {
    Nodes out = otherTools(h, tool);
    for (const char* file : {"setting.png", "volume.png", "mute.png", "home.png"}) {
        for (const mx::Node* button : play::findShowing(file)) {
            out.push_back(button);
        }
    }
    return out;
}

// What the monkey did, for the record.
struct Tally {
    int touches = 0, lostEnds = 0, secondFingers = 0, backs = 0, trips = 0, launches = 0;
    int quietChecks = 0, sceneChanges = 0, leftForDrill = 0;
};

struct FingerState {
    bool down = false;
    mx::Vec2 view;   // where it last touched, in view coordinates
    int liftIn = 0;  // a tap: frames until its end
};

class Monkey {
  public:
    Monkey(const MonkeyCase& c, std::string dataDir)
        : case_(c), dataDir_(std::move(dataDir)), rng_(c.seed) {
        relaunch();
        preset(h_->director().store(), c.start);
        if (c.start == Start::Braces) {
            h_->open(ScreenId::Wire);
        }
        if (c.start == Start::Drilling) {
            h_->director().store().setInt("characerSelect", 1);
            h_->open(ScreenId::Drill);
        }
    }

    // The monkey's frames; stops at the first failure.
    void play() {
        for (frame_ = 0; frame_ < case_.frames && !::testing::Test::HasFailure(); ++frame_) {
            act();
            observe();
            h_->stepFrames(1);
            if (h_->ended()) {
                relaunch();
            }
            observe();
            check();
        }
    }

    // Where a purposeful player must get to at the end: past the braces screen when the
    // monkey left the game there, otherwise the braces screen.
    const char* goal() const { return goal_; }

    // A purposeful player from here on; returns whether it reached the goal.
    bool finish() {
        lift(0);
        lift(1);
        if (background_) {
            h_->foreground();
            background_ = false;
        }
        resetPurpose();
        goal_ = h_->sceneName() == "WireBrace" ? "FinalBrace" : "WireBrace";
        const double until = h_->time() + kFinishSeconds;
        while (h_->time() < until && !::testing::Test::HasFailure()) {
            if (h_->sceneName() == goal()) {
                return true;
            }
            purposeful();
            observe();
            h_->stepFrames(1);
            observe();
            check();
            ++frame_;
        }
        return h_->sceneName() == goal();
    }

    std::string where() const {
        std::ostringstream out;
        out << "seed " << case_.seed << " frame " << frame_ << " on " << h_->sceneName() << " at "
            << h_->time() << " s";
        return out.str();
    }
    // The screens and treatment stages the monkey saw, for the record.
    std::string coverage() const {
        std::string out;
        for (const std::string& s : seen_) {
            out += s + " ";
        }
        return out;
    }
    const Tally& tally() const { return tally_; }
    std::string state() const { return describe(); }
    bool sawTreatment() const {
        return seen_.count("CleanBrace") || seen_.count("BrushBrace") ||
               seen_.count("DrillBrace") || seen_.count("WireBrace");
    }

  private:
    enum class Mode { Wild, Quiet, Purposeful };

    // Straight from the generator, whose output the standard fixes: the standard
    // distributions differ between libraries, and a seed should play the same everywhere.
    double u01() { return double(rng_()) / 4294967296.0; }
    int between(int lo, int hi) { return lo + int(rng_() % uint32_t(hi - lo + 1)); }
    bool chance(double p) { return u01() < p; }

    void relaunch() {
        h_.reset();
        h_ = std::make_unique<Harness>(onData(dataDir_));
        h_->launch(kWidth, kHeight);
        fingers_[0] = fingers_[1] = {};
        background_ = false;
        expectedScenes_.clear();
        lastScene_ = nullptr;
        lastTouch_ = quietFrom_ = 0;
        quietChecked_ = false;
        resetPurpose();
        ++tally_.launches;
    }

    // ---- touches, with the bookkeeping the checks need ----

    void send(TouchPhase phase, mx::Vec2 view, int id) {
        h_->touch(phase, view.x, view.y, id);
        ++tally_.touches;
        tally_.secondFingers += id == 1 && phase == TouchPhase::Began;
        lastTouch_ = h_->time();
        FingerState& f = fingers_[id];
        f.view = view;
        f.down = phase != TouchPhase::Ended;
        f.liftIn = 0;
    }
    // The end of this finger's touch is never sent.
    void lose(int id) {
        fingers_[id].down = false;
        ++tally_.lostEnds;
    }
    void sendScreen(TouchPhase phase, mx::Vec2 screenPoint, int id = 0) {
        send(phase, h_->director().convertToView(screenPoint), id);
    }
    void lift(int id) {
        if (fingers_[id].down) {
            send(TouchPhase::Ended, fingers_[id].view, id);
        }
    }
    void tap(mx::Vec2 view, int id = 0) {
        send(TouchPhase::Began, view, id);
        fingers_[id].liftIn = between(0, 2);
        if (fingers_[id].liftIn == 0) {
            send(TouchPhase::Ended, view, id);
        }
    }

    mx::Vec2 randomPoint() {
        return {float(between(0, kWidth - 1)), float(between(0, kHeight - 1))};
    }
    // The centre of a random shown node that shows a picture, in view coordinates.
    std::optional<mx::Vec2> randomPicture() {
        std::vector<mx::Node*> nodes;
        play::forEachNode([&nodes](mx::Node* n) {
            auto* sprite = dynamic_cast<mx::Sprite*>(n);
            if (sprite && !sprite->getTextureFile().empty() && sprite->isShown()) {
                nodes.push_back(n);
            }
        });
        if (nodes.empty()) {
            return std::nullopt;
        }
        mx::Vec2 at = h_->viewCenter(nodes[size_t(between(0, int(nodes.size()) - 1))]);
        if (at.x < 0 || at.y < 0 || at.x >= kWidth || at.y >= kHeight) {
            return std::nullopt;
        }
        return at;
    }
    // On a treatment screen, now and then the centre of one of its shown tools: small
    // hands go for the tools.
    mx::Vec2 toolPointOrPicture() {
        if (isTreatment(h_->sceneName()) && chance(0.4)) {
            Nodes tools = otherTools(*h_, nullptr);
            const mx::Node* tool = tools[size_t(between(0, int(tools.size()) - 1))];
            if (tool->isShown()) {
                return h_->viewCenter(tool);
            }
        }
        return pointOrPicture();
    }
    mx::Vec2 pointOrPicture() {
        if (chance(0.5)) {
            if (std::optional<mx::Vec2> at = randomPicture()) {
                return *at;
            }
        }
        return randomPoint();
    }

    // ---- one frame of play ----

    void act() {
        if (background_) {
            if (--backgroundFrames_ <= 0) {
                h_->foreground();
                background_ = false;
            }
            return;
        }
        for (int id = 0; id < 2; ++id) {
            FingerState& f = fingers_[id];
            if (f.down && f.liftIn > 0 && --f.liftIn == 0) {
                send(TouchPhase::Ended, f.view, id);
                return;
            }
        }
        switch (mode_) {
            case Mode::Wild:
                if (chance(isTreatment(h_->sceneName()) ? 0.003 : 0.0008)) {
                    mode_ = Mode::Quiet;
                    modeUntil_ = h_->time() + 6.5 + 1.5 * u01();
                } else if (chance(purposeChance())) {
                    mode_ = Mode::Purposeful;
                    modeUntil_ = h_->time() + 6 + 14 * u01();
                    resetPurpose();
                } else {
                    wild();
                }
                break;
            case Mode::Quiet:
                if (h_->time() >= modeUntil_) {
                    mode_ = Mode::Wild;
                }
                break;
            case Mode::Purposeful:
                if (h_->time() >= modeUntil_) {
                    mode_ = Mode::Wild;
                } else {
                    purposeful();
                }
                break;
        }
    }

    // Started on the braces screen, the monkey has purposeful stretches more often, to get
    // deep into its stages, and is taken back to it from the title.
    bool bracesCase() const { return case_.start == Start::Braces; }
    double purposeChance() const { return bracesCase() ? 0.006 : 0.0017; }

    void wild() {
        if (bracesCase() && h_->sceneName() == "HelloWorld" && !h_->director().isInTransition() &&
            chance(0.01)) {
            h_->open(ScreenId::Wire);
            return;
        }
        const double r = u01();
        if (r < 0.45) {
            return;
        }
        if (r < 0.53) {
            tap(randomPoint());
        } else if (r < 0.61) {
            if (std::optional<mx::Vec2> at = randomPicture()) {
                tap(*at);
            }
        } else if (r < 0.92) {
            drag(fingers_[1].down && chance(0.3) ? 1 : 0);
        } else if (r < 0.95) {
            secondFinger();
        } else if (r < 0.9515) {
            pressBack();
        } else if (r < 0.952) {
            h_->background();
            ++tally_.trips;
            background_ = true;
            backgroundFrames_ = between(1, 30);
        }
    }

    void drag(int id) {
        FingerState& f = fingers_[id];
        if (!f.down) {
            if (id == 0) {
                send(TouchPhase::Began, toolPointOrPicture(), 0);
            }
            return;
        }
        const double q = u01();
        if (q < 0.8) {
            mx::Vec2 to = f.view;
            const double how = u01();
            if (how < 0.5) {
                to.x += float(between(-40, 40));
                to.y += float(between(-40, 40));
            } else {
                to = pointOrPicture();
            }
            send(TouchPhase::Moved, to, id);
        } else if (q < 0.93) {
            send(TouchPhase::Ended, f.view, id);
        } else {
            lose(id);
        }
    }

    void secondFinger() {
        FingerState& f = fingers_[1];
        if (f.down) {
            if (chance(0.7)) {
                send(TouchPhase::Ended, f.view, 1);
            } else {
                lose(1);
            }
        } else if (fingers_[0].down) {
            send(TouchPhase::Began, toolPointOrPicture(), 1);
        }
    }

    void pressBack() {
        if (h_->sceneName() == "HelloWorld" && !case_.backOnTitle) {
            return;
        }
        // Started on the braces screen, the monkey mostly stays there, to get deep into it.
        if (bracesCase() && h_->sceneName() == "WireBrace" && !chance(0.1)) {
            return;
        }
        h_->back();
        ++tally_.backs;
        if (h_->ended()) {
            relaunch();
        }
    }

    // ---- purposeful play ----

    enum class Step { Idle, Grabbed, Following, Moving };

    void resetPurpose() {
        braces_.reset();
        step_ = Step::Idle;
        job_.reset();
        purposeScene_ = nullptr;
        nextPress_ = 0;
    }

    void purposeful() {
        mx::Scene* scene = h_->director().getRunningScene();
        if (scene != purposeScene_) {
            resetPurpose();
            purposeScene_ = scene;
            sceneSince_ = h_->time();
        }
        if (h_->director().isInTransition()) {
            return;
        }
        const std::string name = h_->sceneName();
        if (isTreatment(name)) {
            treat();
            return;
        }
        // Elsewhere: a finger that is down goes up first.
        for (int id = 0; id < 2; ++id) {
            if (fingers_[id].down) {
                lift(id);
                return;
            }
        }
        const double now = h_->time();
        if (now < nextPress_ || now - sceneSince_ < kEntrySettle) {
            return;
        }
        nextPress_ = now + 2.0;
        if (name == "HelloWorld") {
            tapShowing("play.png");
        } else if (name == "BraceSelection") {
            // Patients take turns.
            const int patient = nextPatient_;
            nextPatient_ = 3 - nextPatient_;
            tapShowing(patient == 1 ? "Dadezu.png" : "Ziza.png");
        } else if (name == "DiagnosisBrace") {
            tapShowing("forward.png");  // once the note is typed
        } else if (name == "FinalBrace") {
            tapShowing("next-patient.png");
        } else {
            // Past the drill: back to the title and round again.
            h_->back();
        }
    }

    void tapShowing(const std::string& file) {
        for (mx::Node* node : play::findShowing(file)) {
            if (node->isShown()) {
                mx::Vec2 at = h_->viewCenter(node);
                send(TouchPhase::Began, at, 0);
                send(TouchPhase::Ended, at, 0);
                return;
            }
        }
    }

    // The braces screen is played by its own touch bot, once the monkey's fingers are up.
    void treatBraces() {
        if (!braces_) {
            for (int id = 0; id < 2; ++id) {
                if (fingers_[id].down) {
                    lift(id);
                    return;
                }
            }
            braces_.emplace();
        }
        if (braces_->step()) {
            std::optional<mx::Vec2> at = braces_->fingerAt();
            fingers_[0].down = at.has_value();
            if (at) {
                fingers_[0].view = h_->director().convertToView(*at);
            }
            fingers_[0].liftIn = 0;
            lastTouch_ = h_->time();
            ++tally_.touches;
        }
    }

    void treat() {
        if (h_->screen<WireBrace>()) {
            treatBraces();
            return;
        }
        auto* screen = h_->screen<TreatmentScreen>();
        switch (step_) {
            case Step::Idle: {
                for (int id = 0; id < 2; ++id) {
                    if (fingers_[id].down) {
                        lift(id);
                        return;
                    }
                }
                if (!play::screenTakesTouches()) {
                    return;
                }
                if (screen->heldTool()) {
                    // A tool still held after a lost touch end: let it go.
                    send(TouchPhase::Ended, {1, 1}, 0);
                    return;
                }
                auto* brush = h_->screen<BrushBrace>();
                if (brush && brush->toolPhase() == BrushBrace::Stage::Leaving) {
                    // Bleached: a touch on the machine leads on.
                    sendScreen(TouchPhase::Began, play::boxCentre(brush->bleachingMachine()));
                    return;
                }
                auto* drill = h_->screen<DrillBrace>();
                if (drill && drill->drillingStage() == DrillBrace::Stage::Done) {
                    tapShowing("forward.png");
                    return;
                }
                job_ = jobFor(*h_);
                if (!job_ || !play::shownAndStill({job_->tool})) {
                    return;
                }
                finger_ = play::Finger(job_->tool, job_->tip);
                finger_.grab(offLimits(*h_, job_->tool));
                noteFinger();
                step_ = Step::Grabbed;
                return;
            }
            case Step::Grabbed:
                if (screen->heldTool() != job_->tool) {
                    lift(0);
                    step_ = Step::Idle;
                    return;
                }
                finger_.moveTo(play::calibrationPoint());
                noteFinger();
                step_ = Step::Following;
                return;
            case Step::Following:
                finger_.learnFollow();
                moves_ = 0;
                step_ = Step::Moving;
                [[fallthrough]];
            case Step::Moving: {
                std::vector<mx::Vec2> targets = job_->targets();
                if (job_->done() || moves_ >= job_->maxMoves || targets.empty()) {
                    lift(0);
                    step_ = Step::Idle;
                    return;
                }
                const mx::Vec2 at = finger_.aim(targets[size_t(moves_) % targets.size()]);
                finger_.moveTo(play::scrub(at, moves_));
                noteFinger();
                ++moves_;
                return;
            }
        }
    }

    // The purposeful finger moved by Playthrough: keep the bookkeeping in step.
    void noteFinger() {
        fingers_[0].down = true;
        fingers_[0].view = h_->director().convertToView(finger_.last());
        fingers_[0].liftIn = 0;
        lastTouch_ = h_->time();
    }

    // ---- the checks ----

    // Follows the running scene: each change must be reported by one "scene" event.
    void observe() {
        mx::Scene* scene = h_->director().getRunningScene();
        if (scene != lastScene_) {
            lastScene_ = scene;
            expectedScenes_.push_back(scene ? scene->className() : std::string());
            sceneChangedAt_ = h_->time();
            quietChecked_ = false;
            seen_.insert(h_->sceneName());
            ++tally_.sceneChanges;
            tally_.leftForDrill += h_->sceneName() == "DrillBrace";
        }
        for (const TimedEvent& e : h_->takeEvents()) {
            if (e.event.type != "scene") {
                continue;
            }
            const std::string name = *e.event.field("name");
            if (expectedScenes_.empty()) {
                ADD_FAILURE() << where() << ": a \"scene\" event for " << name
                              << " without a screen change";
                return;
            }
            EXPECT_EQ(name, expectedScenes_.front()) << where();
            expectedScenes_.pop_front();
        }
    }

    void check() {
        mx::Director& director = h_->director();
        if (director.hasEnded()) {
            return;
        }
        mx::Scene* scene = director.getRunningScene();
        if (!scene || !screenLayer()) {
            ADD_FAILURE() << where() << ": no running screen";
            return;
        }
        if (!director.isInTransition() && !expectedScenes_.empty()) {
            ADD_FAILURE() << where() << ": the change to " << expectedScenes_.front()
                          << " was never reported";
            expectedScenes_.clear();
        }
        checkStranding();
        if (frame_ % kStoreCheckEvery == 0) {
            checkStore();
        }
        noteStage();
    }

    // A treatment screen left alone for a while takes touches again, unless it is
    // leaving by itself.
    void checkStranding() {
        const std::string name = h_->sceneName();
        const double now = h_->time();
        const double since = std::max(lastTouch_, sceneChangedAt_);
        if (since != quietFrom_) {
            quietFrom_ = since;
            quietChecked_ = false;
        }
        if (quietChecked_ || !isTreatment(name) || now - since < kQuietLimit) {
            return;
        }
        quietChecked_ = true;
        ++tally_.quietChecks;
        if (h_->director().isInTransition() || screenLayer()->isTouchEnabled()) {
            return;
        }
        ADD_FAILURE() << where() << ": touch still off " << kQuietLimit
                      << " s after the last touch; stranded at " << stageName();
    }

    void checkStore() { EXPECT_EQ(progressProblem(h_->director().store()), "") << where(); }

    // The treatment screen's state, for a failure message.
    std::string describe() const {
        std::ostringstream out;
        out << stageName();
        auto* s = h_->screen<BrushingTools>();
        if (!s) {
            return out.str();
        }
        out << ", touch " << (s->isTouchEnabled() ? "on" : "off") << ", held "
            << (s->heldTool() ? s->heldTool()->getTextureFile() : "nothing") << ", counters "
            << s->brushCounter() << "/" << s->waterCounter() << ", done " << s->brushDone()
            << s->waterDone() << s->suctionDone();
        for (const mx::Sprite* tool : {s->brush(), s->waterHose(), s->suction()}) {
            out << "; " << tool->getTextureFile() << " at (" << tool->getPositionX() << ", "
                << tool->getPositionY() << ")" << (tool->isShown() ? "" : " hidden")
                << (tool->getNumberOfRunningActions() ? " moving" : "");
        }
        return out.str();
    }

    std::string stageName() const {
        if (auto* s = h_->screen<DrillBrace>()) {
            return "DrillBrace stage " + std::to_string(int(s->drillingStage()));
        }
        if (auto* s = h_->screen<BrushBrace>()) {
            return "BrushBrace stage " + std::to_string(int(s->toolPhase()));
        }
        if (auto* s = h_->screen<CleanBrace>()) {
            return "CleanBrace stage " + std::to_string(int(s->toolPhase()));
        }
        if (auto* s = h_->screen<WireBrace>()) {
            return "WireBrace stage " + std::to_string(int(s->fittingStage()));
        }
        return h_->sceneName();
    }
    void noteStage() {
        if (h_->screen<BrushBrace>() || h_->screen<CleanBrace>() || h_->screen<DrillBrace>() ||
            h_->screen<WireBrace>()) {
            seen_.insert(stageName());
        }
    }

    const MonkeyCase& case_;
    std::string dataDir_;
    std::mt19937 rng_;
    std::unique_ptr<Harness> h_;
    int frame_ = 0;
    Tally tally_;
    FingerState fingers_[2];
    bool background_ = false;
    int backgroundFrames_ = 0;
    Mode mode_ = Mode::Wild;
    double modeUntil_ = 0;

    // Purposeful play.
    Step step_ = Step::Idle;
    std::optional<Job> job_;
    play::Finger finger_;
    std::optional<play::WireBot> braces_;
    const char* goal_ = "DrillBrace";
    int moves_ = 0;
    mx::Scene* purposeScene_ = nullptr;
    double sceneSince_ = 0;
    double nextPress_ = 0;
    int nextPatient_ = 1;

    // Checks.
    mx::Scene* lastScene_ = nullptr;
    std::deque<std::string> expectedScenes_;
    double sceneChangedAt_ = 0;
    double lastTouch_ = 0;
    double quietFrom_ = 0;
    bool quietChecked_ = false;
    std::set<std::string> seen_;
};

class MonkeyTest : public ::testing::TestWithParam<MonkeyCase> {};

TEST_P(MonkeyTest, NeverCrashesStrandsOrCorruptsTheGame) {
    const MonkeyCase& c = GetParam();
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
    mx::testing::TempDir data;
    Monkey monkey(c, data.path());
    monkey.play();
    if (HasFailure()) {
        return;
    }
    const Tally& t = monkey.tally();
    std::printf(
        "[ monkey   ] %s: %d touches, %d lost ends, %d second fingers, %d backs, %d trips, "
        "%d launches, %d quiet checks, %d screen changes, %d drills; %s\n",
        c.name, t.touches, t.lostEnds, t.secondFingers, t.backs, t.trips, t.launches, t.quietChecks,
        t.sceneChanges, t.leftForDrill, monkey.coverage().c_str());
    EXPECT_TRUE(monkey.sawTreatment()) << "the monkey never got to a treatment screen";
    const bool finished = monkey.finish();
    EXPECT_TRUE(finished) << monkey.where() << ": a purposeful player could not reach "
                          << monkey.goal() << "; " << monkey.state();
    RecordProperty("screens", monkey.coverage());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Found by the monkey: a touch whose end never came used to keep its menu, so after
// a second finger's end was lost on a button, every later tap on that menu's buttons
// was refused, and on the title the player was stranded. A newer touch on a button now
// takes the menu over.
TEST(MonkeyFinding, MenuHeldByALostSecondFinger) {
    Harness h;
    h.launch(kWidth, kHeight);
    h.step(3.0);  // the title's buttons have slid in
    mx::Node* more = only(h, "more-apps.png");
    mx::Node* play = only(h, "play.png");
    ASSERT_TRUE(more && play);
    const mx::Vec2 resting = h.viewCenter(more);
    h.touch(TouchPhase::Began, resting.x, resting.y, 1);  // its end never comes
    h.stepFrames(1);
    tap(h, play);
    h.step(2.0);
    EXPECT_EQ(h.sceneName(), "BraceSelection") << "the play button took no touch";
}

// Found by the monkey (seeds 2377 and 2458 above): on the cleaning screen a tool
// touched again while it flew home took the spot where it was caught as its home. A
// hose or suction tube homed above the height at which it follows the finger never
// reached the foam or the water again, and the screen could not be finished. A caught
// tool now keeps its tray place as its home.
TEST(MonkeyFinding, CleaningToolPickedUpOnItsWayHome) {
    mx::testing::TempDir data;
    Harness h(onData(data.path()));
    h.launch(kWidth, kHeight);
    mx::Store& store = h.director().store();
    store.setBool("char1Diag", false);
    store.setBool("playingFirst", false);
    store.setInt("characerSelect", 1);
    mx::Director::get().replaceScene(CleanBrace::scene());
    h.stepFrames(1);
    auto* s = h.screen<CleanBrace>();
    ASSERT_TRUE(s);
    h.step(4.0);  // the tools are in and touch is on

    // Brushing done, the usual way.
    play::Finger brush(s->brush());
    brush.grab({s->waterHose(), s->suction()});
    h.stepFrames(1);
    brush.moveTo(play::calibrationPoint());
    h.stepFrames(1);
    brush.learnFollow();
    for (int i = 0; i < 210 && !s->brushDone(); ++i) {
        brush.moveTo(play::scrub(brush.aim(play::rectangleACentre(s->character(), s->mouth())), i));
        h.stepFrames(1);
    }
    brush.lift();
    h.step(1.5);
    ASSERT_TRUE(s->brushDone());

    // The hose is led up until it stops following, left high, and touched again there
    // with a second finger; that touch ends once the hose is back in the tray.
    mx::Sprite* hose = s->waterHose();
    play::Finger first(hose);
    first.grab({s->brush(), s->suction()});
    h.stepFrames(1);
    ASSERT_EQ(s->heldTool(), hose);
    mx::Vec2 p = first.last();
    for (int i = 0; i < 60; ++i) {
        p.y += 12;
        first.moveTo(p);
        h.stepFrames(1);
    }
    const mx::Vec2 high = play::boxCentre(hose);
    play::touchAt(TouchPhase::Began, high, 1);
    h.step(1.5);
    play::touchAt(TouchPhase::Ended, high, 1);
    h.step(1.5);
    ASSERT_TRUE(s->isTouchEnabled());

    // Rinsing as a player would: the hose must follow the finger to the foam.
    play::Finger rinse(hose);
    rinse.grab({s->brush(), s->suction()});
    h.stepFrames(1);
    rinse.moveTo(play::calibrationPoint());
    h.stepFrames(1);
    rinse.learnFollow();
    for (int i = 0; i < 120 && !s->waterDone(); ++i) {
        rinse.moveTo(play::scrub(rinse.aim(play::boxCentre(s->foam())), i));
        h.stepFrames(1);
    }
    EXPECT_TRUE(s->waterDone()) << "the hose stays at (" << hose->getPositionX() << ", "
                                << hose->getPositionY() << ") and rinses nothing";
}

}  // namespace
}  // namespace molarix::testing
