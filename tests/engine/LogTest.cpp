// Log lines: formatted, handed to the event sink, and written unless quiet.
#include "engine/services/Log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace mx {
namespace {

// The event sink and the standard streams are checked apart. The listener collects each line that
// reaches the sink, so the last check can show that neither quiet mode nor a change of stream
// keeps a line from it.
TEST(LogTest, LinesAreFormattedReportedAndWrittenToTheRightStream) {
    EventSink sink;
    std::vector<std::string> texts;
    sink.setListener([&](const Event& e) {
        ASSERT_EQ(e.type, "log");
        texts.push_back(*e.field("text"));
    });
    Log log(sink);

    ::testing::internal::CaptureStderr();
    log.print("[feed] %d of %s (%.1f)", 3, "apps", 2.5);
    // Quiet holds back the stream copy only: "quiet line" is absent from the captured text but
    // still arrives in texts.
    log.setQuiet(true);
    log.print("quiet %s", "line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[feed] 3 of apps (2.5)\n");

    ::testing::internal::CaptureStdout();
    log.stdoutLine("to stdout");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
    // Both streams are captured from here, to show that the line moves to standard error and is
    // not written twice.
    log.setStdoutToStderr(true);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    log.stdoutLine("driver mode");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "driver mode\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(texts, (std::vector<std::string>{"[feed] 3 of apps (2.5)", "quiet line", "to stdout",
                                               "driver mode"}));
}

TEST(LogTest, WarningsReachStandardErrorAndTheLogFileAsOneLineEach) {
    testing::TempDir dir;
    EventSink sink;
    Log log(sink);
    // With verbose off, line() reaches neither standard error nor the file, so two lines are
    // expected from three calls.
    log.setVerbose(false);
    const std::string file = dir.file("state/molarix/molarix.log");
    ASSERT_TRUE(log.setFile(file));
    ::testing::internal::CaptureStderr();
    log.line("a debug line");
    // The line break inside the message comes out as a space, which keeps one call to one line of
    // the file.
    log.warn("[store] moved aside\nsecond part");
    log.error("[content] broken");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[store] moved aside second part\n[content] broken\n");
    // The log is still open here, so lines must be in the file by the time warn() and error()
    // return.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" warning [store] moved aside second part"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" error [content] broken"), std::string::npos) << lines[1];

    // A FIFO in the log file's place is not written to, and nothing blocks.
    ASSERT_EQ(mkfifo(dir.file("fifo.log").c_str(), 0644), 0);
    ::testing::internal::CaptureStderr();
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so setFile()
    // has to refuse it without waiting.
    EXPECT_FALSE(log.setFile(dir.file("fifo.log")));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write the log file"),
              std::string::npos);
}

TEST(LogTest, TheLogFileLivesInTheXdgStateFolder) {
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because setenv() may invalidate the pointer from getenv(); afterwards old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", "/xdg/state", 1);
    EXPECT_EQ(Log::defaultFile(), "/xdg/state/molarix/molarix.log");
    // A relative value is passed over in favour of the folder under .local/state.
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_NE(Log::defaultFile().find("/.local/state/molarix/molarix.log"), std::string::npos);
    if (old) {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
}  // namespace mx
