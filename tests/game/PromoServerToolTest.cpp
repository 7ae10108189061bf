// The promotion server people run (tools/promo-server) with the real game client:
// its feed, its pictures, the popup and the click it logs.
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

// Runs the Python tool as a child process and points a launched game at it. What the server did is
// read back from the two files in the temporary folder: its output and its click log.
TEST(PromoServerTool, ServesTheFeedAndPicturesAndLogsTheClick) {
    const std::string tool = std::string(MOLARIX_SOURCE_DIR) + "/tools/promo-server/promo-server";
    if (access("/usr/bin/python3", X_OK) != 0 || access("/usr/bin/rsvg-convert", X_OK) != 0) {
        GTEST_SKIP() << "python3 or rsvg-convert is missing (scripts/install-deps.sh installs "
                        "both); the promotion server tool cannot run";
    }
    mx::testing::TempDir dir;
    const std::string output = dir.file("server.txt"), clicks = dir.file("clicks.log");
    mx::testing::ChildProcess server;
    int port = 0;
    bool serving = false;
    // Another process can take the port between its release and the server's bind, so a failed
    // start is tried again on a new port, at most three times.
    for (int attempt = 0; attempt < 3 && !serving; ++attempt) {
        port = mx::testing::RefusingPort().port();  // free a moment ago
        // A started process does not listen yet, so the loop also waits for "serving" in its
        // output. If start fails, the && skips that wait.
        serving = server.start({"/usr/bin/python3", tool, "--port", std::to_string(port),
                                "--clicks", clicks},
                               output) &&
                  server.waitFor(dir.path(), [&] {
                      return mx::testing::readFile(output).find("serving") != std::string::npos;
                  });
    }
    ASSERT_TRUE(serving) << mx::testing::readFile(output);

    HarnessOptions o;
    o.promoServer = "http://127.0.0.1:" + std::to_string(port);
    Harness h(o);
    launchAndFetch(h);
    mx::Store& store = h.director().store();
    EXPECT_EQ(store.getString("cp_app_name"),
              "Brushy Bear$Puddle Jumpers$Star Sprout Garden$Lullaby Lighthouse");
    // The test does not fix which of the four apps is picked, so it keeps the stored name and
    // looks for that same name in the click log.
    const std::string picked = store.getString("APPP_TO_SHOW_NAME");
    ASSERT_EQ(savedPictures(h).size(), 1u);

    h.background();
    h.foreground();
    h.step(6.8);
    ASSERT_EQ(h.findTexture("cp_ok_button.png").size(), 1u) << "the popup is up";
    ASSERT_TRUE(settle(h));
    tap(h, only(h, "cp_ok_button.png"));
    ASSERT_TRUE(settle(h));
    // The log is written by another process, so it is polled until the line appears. The quotes
    // around the name keep a longer name that contains it from matching.
    EXPECT_TRUE(server.waitFor(dir.path(), [&] {
        return mx::testing::readFile(clicks).find("downloaded='" + picked + "'") !=
               std::string::npos;
    })) << mx::testing::readFile(output);
    EXPECT_NE(mx::testing::readFile(clicks).find("platform='IOS' brand_id='ZV'"),
              std::string::npos);
}

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
