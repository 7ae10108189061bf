/*
 * Plays the running game by looking at its scene once per frame and sending touches to it. When
 * the scene object changes, update() records the screen that was left, makes a player for the new
 * one from kScreens and, after a settling time, lets it step until the screen gives way. Visit
 * counts, patient turns and treatment cycles move on as screens are left, so reaching the goal is
 * noticed at a scene change. A failure sets done_ too, after which update() does nothing.
 */
#include "hosts/desktop/Autoplay.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "game/shell/Progression.h"
#include "game/shell/ScreenId.h"
#include "harness/Playthrough.h"
#include "hosts/desktop/AutoplayTreatments.h"

namespace molarix {
namespace {

constexpr double kSettleSeconds = 1.6;  // entry moves of a screen
constexpr double kTapAgain = 2.0;       // a tap that led nowhere is tried again
// Without a number of visits, the bot stops after this many in any case: the
// patients should long have started over.
constexpr int kMostVisits = 40;

// Taps the first shown node showing `file`; returns whether there was one.
bool tapFile(const std::string& file) {
    for (mx::Node* node : play::findShowing(file)) {
        if (node->isShown()) {
            // The node's centre is converted to world space because the touch is sent in world
            // coordinates.
            const mx::Size size = node->getContentSize();
            const mx::Vec2 world = node->convertToWorldSpace({size.width / 2, size.height / 2});
            play::touchAt(mx::TouchPhase::Began, world);
            play::touchAt(mx::TouchPhase::Ended, world);
            return true;
        }
    }
    return false;
}

// Taps a button once it shows, and again now and then while the screen stays.
class ButtonPlayer final : public ScreenPlayer {
  public:
    ButtonPlayer(std::string file, std::string what)
        : file_(std::move(file)), what_(std::move(what)) {}
    void step(double now) override {
        // nextTap_ moves on only after a node was tapped, so a button that is not shown yet is
        // looked for again on the next call.
        if (now >= nextTap_ && tapFile(file_)) {
            tapped_ = true;
            nextTap_ = now + kTapAgain;
        }
    }
    std::string doing() const override {
        return (tapped_ ? "tapped " : "waiting for ") + what_ + " (" + file_ + ")";
    }

  private:
    std::string file_;
    std::string what_;
    double nextTap_ = 0;
    bool tapped_ = false;
};

class SelectionPlayer final : public ScreenPlayer {
  public:
    // Keeps a reference, so each tap reads the patient that screenLeft() set last.
    explicit SelectionPlayer(const Visits& visits) : visits_(visits) {}
    void step(double now) override {
        if (now >= nextTap_) {
            tapFile(visits_.nextPatient == 1 ? "Dadezu.png" : "Ziza.png");
            nextTap_ = now + kTapAgain;
        }
    }
    std::string doing() const override {
        return "picking patient " + std::to_string(visits_.nextPatient);
    }

  private:
    const Visits& visits_;
    double nextTap_ = 0;
};

// The screens the bot plays, and the game time it gives each before it gives up.
struct ScreenEntry {
    ScreenId id;
    std::unique_ptr<ScreenPlayer> (*make)(const Visits&);
    // Counted from the moment the screen was first seen running, so it includes kSettleSeconds.
    double limit;
};
const ScreenEntry kScreens[] = {
    {ScreenId::Title,
     [](const Visits&) -> std::unique_ptr<ScreenPlayer> {
         return std::make_unique<ButtonPlayer>("play.png", "the play button");
     },
     15},
    {ScreenId::Selection,
     [](const Visits& v) -> std::unique_ptr<ScreenPlayer> {
         return std::make_unique<SelectionPlayer>(v);
     },
     15},
    {ScreenId::Diagnosis,
     [](const Visits&) -> std::unique_ptr<ScreenPlayer> {
         return std::make_unique<ButtonPlayer>("forward.png", "the forward button");
     },
     45},
    {ScreenId::Clean, [](const Visits&) { return makeCleaningPlayer(); }, 150},
    {ScreenId::Brush, [](const Visits&) { return makeBrushingPlayer(); }, 200},
    {ScreenId::Drill, [](const Visits&) { return makeDrillingPlayer(); }, 200},
    {ScreenId::Wire, [](const Visits&) { return makeBracesPlayer(); }, 300},
    {ScreenId::Final,
     [](const Visits&) -> std::unique_ptr<ScreenPlayer> {
         return std::make_unique<ButtonPlayer>("next-patient.png", "the next-patient button");
     },
     15},
};

// Null for an unknown name and for a screen without a row above. startScreen() then makes no
// player, and update() reports the screen once the settling time is over.
const ScreenEntry* entryFor(const std::string& name) {
    std::optional<ScreenId> id = screenNamed(name);
    for (const ScreenEntry& entry : kScreens) {
        if (id && *id == entry.id) {
            return &entry;
        }
    }
    return nullptr;
}

// The patient's stored stage; 0 for no patient.
int stageOf(int patient) {
    return patient ? mx::Director::get().store().getInt(progression::keysFor(patient).stage) : 0;
}

}  // namespace

Autoplay::Autoplay(AutoplayOptions options) : options_(options) {
}

Autoplay::~Autoplay() = default;

void Autoplay::startScreen(const std::string& name, double now) {
    screen_ = name;
    screenSince_ = now;
    const ScreenEntry* entry = entryFor(name);
    player_ = entry ? entry->make(visits_) : nullptr;
    // The stage as the screen found it: the final screen writes it as it is built; the
    // selection shows the stage of the patient it is about to pick.
    stageAtStart_ =
        stageOf(name == screenClassName(ScreenId::Selection) ? visits_.nextPatient : patient_);
}

void Autoplay::print(const FinishedScreen& f) const {
    if (!options_.out) {
        return;
    }
    std::string visit = f.visit ? std::to_string(f.visit) : "-";
    std::string patient = f.patient ? std::to_string(f.patient) : "-";
    std::string stage = f.patient ? std::to_string(f.stage) : "-";
    std::fprintf(options_.out, "visit %-3s patient %-2s %-15s %9.2f s  stage %s\n", visit.c_str(),
                 patient.c_str(), f.screen.c_str(), f.time, stage.c_str());
    // Flushed line by line, so a reader of a pipe or file can follow the run.
    std::fflush(options_.out);
}

// Sets done_ as well, so that update() stops acting and a later runEnded() returns 1 without
// replacing this message.
void Autoplay::fail(const std::string& why) {
    failed_ = true;
    done_ = true;
    failure_ = why;
    std::fprintf(stderr, "molarix: autoplay: %s\n", why.c_str());
}

// Must run before startScreen(): screen_ and stageAtStart_ still describe the screen being left,
// and `next` names the one that took over.
void Autoplay::screenLeft(const std::string& next, double now) {
    const mx::Store& store = mx::Director::get().store();
    const bool fromSelection = screen_ == screenClassName(ScreenId::Selection);
    if (fromSelection) {
        // A patient was picked: a visit begins.
        ++visit_;
        patient_ = progression::currentPatient(store);
        firstScreen_ = next;
        // Gives the other patient: 3 - 1 = 2 and 3 - 2 = 1.
        visits_.nextPatient = 3 - patient_;
    }
    FinishedScreen f;
    f.visit = visit_;
    f.patient = patient_;
    f.screen = screen_;
    f.time = now;
    f.stage = stageAtStart_;
    finished_.push_back(f);
    print(f);
    // The record above is kept even in this case, so finished() also lists the screen that led
    // back to the title.
    if (next == screenClassName(ScreenId::Title)) {
        fail(screen_ + " was left for the title screen: the visit was lost");
        return;
    }
    if (screen_ == screenClassName(ScreenId::Final)) {
        visitEnded();
    }
}

void Autoplay::visitEnded() {
    ++visitsPlayed_;
    int& cycle = cycle_[patient_ == 2 ? 2 : 1];
    if (firstScreen_ == screenClassName(ScreenId::Final)) {
        // max() keeps a cycle of 2 from falling back to 1 when a later treatment is completed as
        // well.
        cycle = std::max(cycle, 1);  // the final-only visit: the treatment is complete
    } else if (cycle == 1) {
        cycle = 2;  // and a visit of the next treatment was played
    }
    // With a fixed number of visits the cycles play no part. Without one, the goal is tested
    // before the limit, so reaching it on visit 40 still counts as success.
    if (options_.visits > 0) {
        done_ = visitsPlayed_ >= options_.visits;
    } else if (cycle_[1] == 2 && cycle_[2] == 2) {
        done_ = true;
    } else if (visitsPlayed_ >= kMostVisits) {
        fail("the patients had not both started a new treatment after " +
             std::to_string(visitsPlayed_) + " visits");
    }
}

int Autoplay::runEnded() {
    if (!done_) {
        fail("the game stopped on " + screen_ + " before the visits were played (visit " +
             std::to_string(visit_) + ")");
    }
    return exitStatus();
}

void Autoplay::update() {
    mx::Director* director = mx::Director::current();
    // Nothing is read during a transition, so the new screen's clock starts at the first call
    // after it.
    if (done_ || !director || director->isInTransition() || director->hasEnded()) {
        return;
    }
    const mx::Scene* scene = director->getRunningScene();
    const std::string name = scene ? scene->className() : std::string();
    const double now = director->time();
    if (scene != scene_) {
        // The first scene has no predecessor, so nothing is recorded for it.
        if (scene_) {
            screenLeft(name, now);
            if (done_) {
                return;
            }
        }
        scene_ = scene;
        startScreen(name, now);
    }
    const double on = now - screenSince_;
    if (on < kSettleSeconds) {
        return;
    }
    const ScreenEntry* entry = entryFor(name);
    // A screen without an entry fails as soon as it has settled, with a limit of 0 in the message.
    // The title, with its limit of 15, gets its steps between 1.6 and 15 seconds after it was
    // first seen.
    if (!entry || on > entry->limit) {
        fail(name + " was not finished within " + std::to_string(int(entry ? entry->limit : 0)) +
             " s of game time (visit " + std::to_string(visit_) + ", patient " +
             std::to_string(patient_) + "; " + (player_ ? player_->doing() : "no way to play it") +
             ")");
        return;
    }
    if (player_) {
        player_->step(now);
    }
}

}  // namespace molarix
