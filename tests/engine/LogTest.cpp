// Log lines: formatted, handed to the event sink, and written unless quiet.
#include "engine/services/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mx {
namespace {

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
    log.setQuiet(true);
    log.print("quiet %s", "line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[feed] 3 of apps (2.5)\n");

    ::testing::internal::CaptureStdout();
    log.stdoutLine("to stdout");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
    log.setStdoutToStderr(true);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    log.stdoutLine("driver mode");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "driver mode\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(texts, (std::vector<std::string>{"[feed] 3 of apps (2.5)", "quiet line", "to stdout",
                                               "driver mode"}));
}

}  // namespace
}  // namespace mx
