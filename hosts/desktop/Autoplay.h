// Autoplay: a bot that plays the game the way a child would, touching what each
// screen offers, so that a run without a player shows whole visits. It is called once
// per frame and never blocks: each call sends at most one touch or key, and waits
// where the game makes the player wait. It drives the running game through the host
// calls alone, so it plays the same in the harness and in a window.
#pragma once

#include <memory>
#include <string>

namespace mx {
class Scene;
}

namespace molarix {

// Plays one screen; made when the screen starts and dropped when it ends.
class ScreenPlayer {
  public:
    virtual ~ScreenPlayer() = default;
    // One frame's worth of play at `now` (game seconds): at most one touch or key.
    virtual void step(double now) = 0;
};

// What the bot keeps from visit to visit.
struct Visits {
    int nextPatient = 1;  // the patients take turns
};

class Autoplay {
  public:
    Autoplay();
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;
    // Looks at the running screen and acts when it is time; call once per frame.
    void update();

  private:
    void startScreen(const std::string& name, double now);
    std::string screen_;
    const mx::Scene* scene_ = nullptr;
    double screenSince_ = 0;
    int backPresses_ = 0;
    std::unique_ptr<ScreenPlayer> player_;
    Visits visits_;
};

}  // namespace molarix
