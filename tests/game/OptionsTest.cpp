// The desktop program's command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "hosts/desktop/Options.h"

namespace molarix::testing {
namespace {

// Mixes both ways of giving a value, "--size 1080x1920" as two arguments and
// "--content-dir=/tmp/c" as one, with flags that take none, so a flag that swallowed its neighbour
// would show.
TEST(Options, UnderstandsEveryOption) {
    ParsedOptions p = parseOptions(
        {"--size", "1080x1920", "--data-dir", "/tmp/d", "--content-dir=/tmp/c", "--promo-server",
         "http://127.0.0.1:8080", "--seed", "42", "--headless", "--seconds", "5", "--autoplay",
         "--visits", "3", "--screenshot-dir", "/tmp/s"});
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_EQ(o.width, 1080);
    EXPECT_EQ(o.height, 1920);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.contentDir, "/tmp/c");
    EXPECT_EQ(o.promoServer, "http://127.0.0.1:8080");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.seconds, 5);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.visits, 3);
    EXPECT_EQ(o.screenshotDir, "/tmp/s");
}

TEST(Options, RejectsBadInputWithAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* errorPart;
    };
    // "0x100" has the right form but a width of zero, while "100x" lacks its height.
    // "--headless=yes" counts as an unknown option because the flag takes no value.
    const Case cases[] = {
        {{"--fly"}, "unknown option '--fly'"}, {{"--size", "big"}, "bad value 'big'"},
        {{"--size", "0x100"}, "bad value"},    {{"--size", "100x"}, "bad value"},
        {{"--seed", "-3"}, "bad value"},       {{"--seconds", "0"}, "bad value"},
        {{"--data-dir"}, "needs a value"},     {{"--headless=yes"}, "unknown option"},
        {{"--visits", "0"}, "bad value"},      {{"--visits", "2x"}, "bad value"},
    };
    for (const Case& c : cases) {
        ParsedOptions p = parseOptions(c.args);
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << c.args[0] << ": " << p.error;
    }
}

TEST(Options, ThePromotionServerComesFromTheOptionOrTheEnvironment) {
    struct Case {
        const char* env;  // nullptr: not set
        std::vector<std::string> args;
        std::string server;
        const char* errorPart;
    };
    // The rows cover an unset variable, the variable alone, the option winning over the variable,
    // and an empty variable counting as unset. The last two lack an http or https scheme: the
    // error names the variable when the value came from there, and quotes the value when it came
    // from the option.
    const Case cases[] = {
        {nullptr, {}, "", ""},
        {"http://127.0.0.1:8765", {}, "http://127.0.0.1:8765", ""},
        {"http://127.0.0.1:8765",
         {"--promo-server", "https://promo.example"},
         "https://promo.example",
         ""},
        {"", {}, "", ""},
        {"ftp://files.example", {}, "", "MOLARIX_PROMO_SERVER"},
        {nullptr, {"--promo-server", "127.0.0.1:8765"}, "", "bad value '127.0.0.1:8765'"},
    };
    const char* saved = std::getenv(kPromoServerVariable);
    // Copied before the loop because setenv and unsetenv may invalidate the text getenv returned.
    // Afterwards saved is only tested for null.
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env) {
            setenv(kPromoServerVariable, c.env, 1);
        } else {
            unsetenv(kPromoServerVariable);
        }
        ParsedOptions p = parseOptions(c.args);
        // An empty errorPart marks a row that must parse. The checks are EXPECT, not ASSERT, so a
        // failing row still reaches the code below that restores the variable for later tests.
        if (*c.errorPart) {
            EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << p.error;
        } else {
            EXPECT_EQ(p.error, "");
            EXPECT_EQ(p.options.promoServer, c.server);
        }
    }
    // A variable that was set but empty is put back as empty, and one that was absent is removed
    // again.
    if (saved) {
        setenv(kPromoServerVariable, before.c_str(), 1);
    } else {
        unsetenv(kPromoServerVariable);
    }
}

int exitStatusOf(const std::string& args) {
    // The command goes through the shell, which splits args at spaces and discards both output
    // streams.
    std::string command = std::string(MOLARIX_BINARY) + " " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // The exit code can be read from the status only after a normal exit. Otherwise the result is
    // -1, which no exit code equals, so a crash cannot pass for an expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Options, ProgramExitsWithTwoOnABadOptionAndZeroForHelp) {
    EXPECT_EQ(exitStatusOf("--no-such-option"), 2);
    EXPECT_EQ(exitStatusOf("--help"), 0);
}

}  // namespace
}  // namespace molarix::testing
