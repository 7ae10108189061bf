// The tool table: one record per tool of a treatment screen, holding everything the
// shared picking up, dragging, letting go and sending home need to know of it. The
// screen fills a record when it builds the tool; the skeleton does the rest.
#pragma once

#include <functional>

#include "engine/core/Sprite.h"

namespace molarix::treatment {

struct Tool {
    mx::Sprite* sprite = nullptr;
    // The hidden hit sprite at its working end, or null.
    mx::Sprite* tip = nullptr;
    // Its tray place, set when it slides in: it always comes home here.
    mx::Vec2 home{};
    // Shown while it is held, and when it is let go; null keeps the picture.
    const char* heldPicture = nullptr;
    const char* trayPicture = nullptr;

    // Tools of one group take turns in the table's order: a touch on a tool whose
    // turn has not come bounces the first tool of its group that is not done.
    int group = 0;
    // Set when its work is over: it is never picked up again. Null: never done.
    const bool* done = nullptr;
    // Whether it may be picked up now that its turn has come. Null: always.
    std::function<bool()> ready{};

    // Where it stands for a touch point. Null: at the finger.
    std::function<mx::Vec2(mx::Vec2)> follow{};
    // It follows the finger only while this holds (a height limit). Null: always.
    std::function<bool()> mayFollow{};
    // After each move of the finger, before the hit tests.
    std::function<void()> dragged{};

    // Its targets: after each move, every target i for which onTarget(i) holds gets
    // hit(i), in order; with oneHitPerMove only the first of them.
    int targets = 0;
    std::function<bool(int)> onTarget{};
    std::function<void(int)> hit{};
    bool oneHitPerMove = false;

    // Run when it is picked up, and when it is let go: released by its finger, or sent
    // home because a new touch began while it was held. Null: nothing more.
    std::function<void()> picked{};
    std::function<void()> letGo{};

    bool isDone() const { return done && *done; }
};

}  // namespace molarix::treatment
