// Stages as data: a treatment screen's work runs as a list of stages. A stage has
// entry steps (run at once or on a timer when it begins), a done test, and the stage
// that follows. Every timer a stage starts is named after it ("<stage>.<step>"), so
// two stages never share a timer by accident, while a step scheduled again within its
// stage keeps the one-timer-per-key rule: only its interval changes.
#pragma once

#include <functional>
#include <vector>

namespace molarix::treatment {

struct StageStep {
    const char* name;
    // Seconds after the stage begins; 0 runs the step at once, as the stage begins.
    float delay;
    std::function<void()> run{};
    // Runs every `delay` seconds until it removes itself or the screen ends.
    bool repeat = false;
};

// When the done test is asked.
enum class StageEnd {
    AnyTouch,  // after every touch event the screen takes, and when the screen asks
    TouchEnd,  // only when a touch ends, so the stage never changes during a drag
    Explicit,  // never: the screen moves on with goToStage()
};

struct Stage {
    const char* name;
    std::vector<StageStep> entry{};
    std::function<bool()> done{};
    StageEnd end = StageEnd::AnyTouch;
    // The index of the stage that follows; < 0: none.
    int next = -1;
};

}  // namespace molarix::treatment
