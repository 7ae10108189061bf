// Autoplay: a bot that plays whole treatments the way a child would, touching what
// each screen offers: the title's play button, a patient, every screen of the visit
// to its end, the next-patient button, then the other patient, visit after visit. It
// is called once per frame and never blocks: each call sends at most one touch, and
// waits where the game makes the player wait. It drives the running game through
// the host calls alone, so it plays the same in the harness and in a window.
//
// It writes one line per screen finished and stops when its visits are played, or
// when a screen cannot be finished within a generous time (naming screen and step).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mx {
class Scene;
}

namespace molarix {

// Plays one screen; made when the screen starts and dropped when it ends.
class ScreenPlayer {
  public:
    virtual ~ScreenPlayer() = default;
    // One frame's worth of play at `now` (game seconds): at most one touch.
    virtual void step(double now) = 0;
    // What the player is doing, for the message when the screen cannot be finished.
    virtual std::string doing() const = 0;
};

// What the players share from visit to visit.
struct Visits {
    int nextPatient = 1;  // the patients take turns
};

struct AutoplayOptions {
    // Visits to play; 0: until both patients have completed a whole treatment and
    // played the first visit of the next.
    int visits = 0;
    // Where the lines go (none: nowhere).
    std::FILE* out = stdout;
};

// One screen the bot finished.
struct FinishedScreen {
    int visit = 0;    // 0 for the title
    int patient = 0;  // 0 before a patient is picked
    std::string screen;
    double time = 0;  // game seconds when the next screen took over
    int stage = 0;    // the patient's stored stage as the screen found it
};

class Autoplay {
  public:
    explicit Autoplay(AutoplayOptions options = {});
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;
    // Looks at the running screen and acts when it is time; call once per frame.
    void update();

    // The bot has stopped: its visits are played, or a screen could not be finished.
    bool done() const { return done_; }
    // 0 when every screen was finished; 1 when one could not be.
    int exitStatus() const { return failed_ ? 1 : 0; }
    // The game has stopped running (ended, or its window closed): the exit status, and a
    // message when the bot had not played its visits.
    int runEnded();
    // What went wrong, or "".
    const std::string& failure() const { return failure_; }
    const std::vector<FinishedScreen>& finished() const { return finished_; }
    // Visits played to their end.
    int visitsPlayed() const { return visitsPlayed_; }

  private:
    void startScreen(const std::string& name, double now);
    void screenLeft(const std::string& next, double now);
    void visitEnded();
    void fail(const std::string& why);
    void print(const FinishedScreen& f) const;

    AutoplayOptions options_;
    std::string screen_;
    const mx::Scene* scene_ = nullptr;  // only compared: the scene may be gone
    double screenSince_ = 0;
    std::unique_ptr<ScreenPlayer> player_;
    Visits visits_;

    int visit_ = 0;            // the visit under way, counted from 1
    int patient_ = 0;          // its patient
    int stageAtStart_ = 0;     // the patient's stage when the running screen started
    std::string firstScreen_;  // the screen it opened with
    int visitsPlayed_ = 0;
    // Per patient: 0 in the first treatment, 1 once a final-only visit completed it,
    // 2 once a visit after that was played.
    int cycle_[3] = {};
    std::vector<FinishedScreen> finished_;
    bool done_ = false;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace molarix
