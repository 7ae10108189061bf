// Autoplay: a bot that plays the game through the harness the way a child would,
// touching what each screen offers, so a headless run shows the game moving on.
#pragma once

#include <string>

#include "harness/Harness.h"

namespace molarix {

class Autoplay {
  public:
    explicit Autoplay(Harness& harness) : harness_(harness) {}
    // Looks at the running screen and acts when it is time; call once per frame.
    void update();

  private:
    void tapFile(const std::string& file);
    Harness& harness_;
    std::string screen_;
    double screenSince_ = 0;
    double nextAction_ = 0;
    int patient_ = 1;
};

}  // namespace molarix
