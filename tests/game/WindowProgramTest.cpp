// The real program in a window (offscreen video driver, dummy sound), the way a
// player starts it: on a fresh data folder it sets the game up, shows the title and
// runs its frames, and it ends cleanly when asked to, its first-run progress stored.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

TEST(WindowProgram, StartsOnAFreshFolderRunsItsFramesAndEndsWhenAsked) {
    mx::testing::TempDir data;
    const std::string output = data.file("output.txt");
    mx::testing::ChildProcess game;
    ASSERT_TRUE(game.start(
        {MOLARIX_BINARY, "--data-dir", data.path(), "--size", "384x512", "--verbose"}, output));
    // The title asks the host for the device's details; the answer is handed to the
    // game in a later frame, and only then does the promotion client speak.
    const bool framesRan = game.waitFor(data.path(), [&] {
        return mx::testing::readFile(output).find("Called from native environment") !=
               std::string::npos;
    });
    const std::string shown = mx::testing::readFile(output);
    ASSERT_TRUE(framesRan) << shown;
    EXPECT_NE(shown.find("playing on a 384x512 surface"), std::string::npos) << shown;
    const int status = game.stop();
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;

    mx::EventSink events;
    mx::Log log(events);
    log.setQuiet(true);
    mx::Store store(log, events);
    ASSERT_TRUE(store.open(data.file("settings.sqlite")));
    EXPECT_TRUE(store.getBool("isFirst"));
    EXPECT_TRUE(store.getBool("sound"));
    EXPECT_EQ(store.getInt("characerSelect"), 1);
}

}  // namespace
}  // namespace molarix::testing
