// The desktop start-up's hand-over between the main thread and the set-up thread:
// the set-up gets the surface whichever side comes first, and a start-up whose window
// failed before any hand-over neither hangs nor leaves the thread running.
// Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>

#include "hosts/desktop/SetUpThread.h"

namespace molarix::testing {
namespace {

using StartUp = SetUpThread<std::optional<int>, std::string>;

std::string describe(const std::optional<int>& surface) {
    return surface ? "surface " + std::to_string(*surface) : "no window";
}

TEST(SetUpThreadTest, TheSetUpGetsTheSurfaceWhicheverSideIsFirst) {
    {  // the set-up waits for the window
        std::latch waiting(1);
        StartUp setUp([&](const StartUp::HandOver& surface) {
            waiting.count_down();
            return describe(surface.get());
        });
        waiting.wait();
        setUp.handOver(768);
        setUp.handOver(1);  // only the first hand-over counts
        EXPECT_EQ(setUp.join(), "surface 768");
    }
    {  // the window is open before the set-up asks for it
        std::latch handedOver(1);
        StartUp setUp([&](const StartUp::HandOver& surface) {
            handedOver.wait();
            return describe(surface.get()) + ", " + describe(surface.get());
        });
        setUp.handOver(600);
        handedOver.count_down();
        EXPECT_EQ(setUp.join(), "surface 600, surface 600");
    }
}

TEST(SetUpThreadTest, AStartUpThatFailsBeforeTheHandOverDoesNotHang) {
    // Joined without a hand-over: the set-up is told there is no window.
    StartUp joined([](const StartUp::HandOver& surface) { return describe(surface.get()); });
    EXPECT_EQ(joined.join(), "no window");

    // Left without a hand-over or a join (an early return): the set-up still runs to
    // its end before the start-up is gone.
    std::string seen;
    {
        StartUp dropped([&](const StartUp::HandOver& surface) {
            seen = describe(surface.get());
            return seen;
        });
    }
    EXPECT_EQ(seen, "no window");
}

}  // namespace
}  // namespace molarix::testing
