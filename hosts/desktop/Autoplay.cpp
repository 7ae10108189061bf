#include "hosts/desktop/Autoplay.h"

#include "engine/core/Director.h"

namespace molarix {
namespace {

constexpr double kSettleSeconds = 1.6;  // entry moves of a screen
constexpr double kWaitOnOtherScreens = 4.0;

}  // namespace

void Autoplay::tapFile(const std::string& file) {
    for (mx::Node* node : harness_.findTexture(file)) {
        if (!node->isShown()) {
            continue;
        }
        mx::Vec2 at = harness_.viewCenter(node);
        harness_.touch(mx::TouchPhase::Began, at.x, at.y);
        harness_.touch(mx::TouchPhase::Ended, at.x, at.y);
        return;
    }
}

void Autoplay::update() {
    mx::Director& director = harness_.director();
    if (director.isInTransition()) {
        return;
    }
    const double now = harness_.time();
    const std::string screen = harness_.sceneName();
    if (screen != screen_) {
        screen_ = screen;
        screenSince_ = now;
        nextAction_ = now + kSettleSeconds;
    }
    if (now < nextAction_) {
        return;
    }
    if (screen == "HelloWorld") {
        tapFile("play.png");
        nextAction_ = now + 2.0;
    } else if (screen == "BraceSelection") {
        tapFile(patient_ == 1 ? "Dadezu.png" : "Ziza.png");
        patient_ = 3 - patient_;
        nextAction_ = now + 2.0;
    } else if (now - screenSince_ > kWaitOnOtherScreens) {
        // Screens the bot cannot play yet: back to the title and round again.
        harness_.back();
        nextAction_ = now + 2.0;
    }
}

}  // namespace molarix
