// The automation driver: its commands and answers, in-process and as a real process.
#include <gtest/gtest.h>

#include <jansson.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "hosts/desktop/Driver.h"
#include "hosts/desktop/Json.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

// Sends JSON command lines to the automation driver and checks its JSON answers. The earlier tests
// call Driver::handle in the test process; the last ones start the real program, write lines to
// its input and read one answer line for each. A driver keeps its state between lines, so step and
// open need a launch first, while set also works before it. The process tests run the program
// twice over one data directory to see what the first run left on disk. The fixture makes a new
// driver for each test.
class DriverCommands : public ::testing::Test {
  protected:
    // Answers one line, parsed.
    json::Value send(const std::string& line) {
        bool quit = false;
        std::string answer = driver.handle(line, quit);
        json_error_t error;
        json::Value parsed = json::take(json_loads(answer.c_str(), 0, &error));
        // Not an ASSERT, which needs a function returning void. An answer that does not parse
        // gives a null value; json_object_get accepts null, so ok then returns false.
        EXPECT_TRUE(parsed) << answer;
        return parsed;
    }
    bool ok(const json::Value& answer) { return json_is_true(json_object_get(answer.get(), "ok")); }
    std::string error(const json::Value& answer) {
        return json::string(answer.get(), "error").value_or("");
    }
    Driver driver{HarnessOptions{}};
};

TEST_F(DriverCommands, BadInputAnswersWithAClearError) {
    // The cases share one driver that is not launched, and two of them expect that very answer, so
    // the refused launches must not leave a game running. 99999999999 is past the largest 32-bit
    // int, 2147483647, and so does not match the type int.
    struct Case {
        const char* line;
        const char* errorPart;
    };
    const Case cases[] = {
        {"not json at all", "not JSON"},
        {"[1,2]", "JSON object"},
        {R"({"x":1})", "\"cmd\""},
        {R"({"cmd":"fly"})", "unknown command"},
        {R"({"cmd":"step","seconds":1})", "not launched"},
        {R"({"cmd":"launch","width":-5})", "width"},
        {R"({"cmd":"set","key":"sound","type":"bool","value":3})", "does not match"},
        {R"({"cmd":"set","type":"int","value":3})", "key"},
        {R"({"cmd":"set","key":"rand","type":"int","value":99999999999})", "does not match"},
        {R"({"cmd":"launch","width":"800"})", "\"width\" must be a number"},
        {R"({"cmd":"open","screen":"drill"})", "not launched"},
        {"", "not JSON"},
    };
    for (const Case& c : cases) {
        json::Value answer = send(c.line);
        EXPECT_FALSE(ok(answer)) << c.line;
        EXPECT_NE(error(answer).find(c.errorPart), std::string::npos)
            << c.line << " -> " << error(answer);
    }
    // The whole line counts: an embedded NUL does not end it, and bytes that are not
    // UTF-8 are named as such.
    json::Value cut = send(std::string("{\"cmd\":\"launch\"}\0{\"cmd\":\"quit\"}", 32));
    EXPECT_NE(error(cut).find("not JSON"), std::string::npos) << error(cut);
    json::Value latin1 =
        send("{\"cmd\":\"set\",\"key\":\"name\",\"type\":\"string\",\"value\":\"Zo\xEB\"}");
    // The position counts from zero: 53 bytes come before the EB, which is the 54th.
    EXPECT_EQ(error(latin1), "the line is not UTF-8 text (byte 53)");
    // The driver goes on after errors.
    EXPECT_TRUE(ok(send(R"({"cmd":"launch"})")));
    json::Value badId = send(R"({"cmd":"touch","phase":"began","x":1,"y":1,"id":"one"})");
    EXPECT_NE(error(badId).find("\"id\""), std::string::npos);
    json::Value badScreen = send(R"({"cmd":"open","screen":"dentist"})");
    EXPECT_NE(error(badScreen).find("drill"), std::string::npos) << error(badScreen);
    json::Value reply = send(R"({"cmd":"host_reply","json":"{broken"})");
    // The command itself is accepted though its payload is not JSON; the parsed field reports the
    // payload.
    EXPECT_TRUE(ok(reply));
    EXPECT_FALSE(json_is_true(json_object_get(reply.get(), "parsed")));
}

TEST(DriverSize, LaunchWithoutASizeTakesTheOneTheDriverWasStartedWith) {
    Driver driver(HarnessOptions{}, 540, 720);
    bool quit = false;
    driver.handle(R"({"cmd":"launch"})", quit);
    json::Value tree =
        json::take(json_loads(driver.handle(R"({"cmd":"tree"})", quit).c_str(), 0, nullptr));
    json_t* rect = json_object_get(json_object_get(tree.get(), "tree"), "rect");
    ASSERT_TRUE(json_is_array(rect));
    EXPECT_EQ(json_number_value(json_array_get(rect, 2)), 540);
    EXPECT_EQ(json_number_value(json_array_get(rect, 3)), 720);
}

TEST_F(DriverCommands, DragSpreadOverSecondsTakesThatLong) {
    send(R"({"cmd":"launch"})");
    struct Case {
        const char* line;
        double seconds;
    };
    // Twelve moves over half a second share frames; four moves one frame apart take five.
    const Case cases[] = {
        {R"({"cmd":"drag","from":[10,10],"to":[20,20],"steps":12,"seconds":0.1})", 0.1},
        {R"({"cmd":"drag","from":[10,10],"to":[20,20],"steps":4})", 5.0 / 60},
        {R"({"cmd":"drag","from":[10,10],"to":[20,20],"steps":3,"seconds":1.0})", 1.0},
    };
    for (const Case& c : cases) {
        // Stepping zero frames reads the clock without moving it.
        double before = json::number(send(R"({"cmd":"step","frames":0})").get(), "t").value_or(0);
        double after = json::number(send(c.line).get(), "t").value_or(0);
        // At 60 frames a second 0.1 s is six frames, so twelve moves go two to a frame. The
        // tolerance is far below one frame, about 0.0167 s, so a single frame too many fails.
        EXPECT_NEAR(after - before, c.seconds, 1e-6) << c.line;
    }
}

TEST_F(DriverCommands, LaunchStepEventsTreeFindAndStore) {
    // A store that already holds its defaults keeps what is set before the launch.
    ASSERT_TRUE(ok(send(R"({"cmd":"set","key":"isFirst","type":"bool","value":true})")));
    // Read back at the end of the test: the launch must not put a default over this 4.
    ASSERT_TRUE(ok(send(R"({"cmd":"set","key":"mouthNumber","type":"int","value":4})")));
    ASSERT_TRUE(ok(send(R"({"cmd":"launch","width":768,"height":1024})")));
    json::Value stepped = send(R"({"cmd":"step","seconds":2.5})");
    EXPECT_NEAR(json::number(stepped.get(), "t").value_or(0), 2.5, 1.0 / 60);

    json::Value events = send(R"({"cmd":"events"})");
    // jansson lends this reference without a new count, so list and its elements are valid only
    // while events is alive.
    json_t* list = json_object_get(events.get(), "events");
    bool sawScene = false, sawStart = false;
    for (size_t i = 0; i < json_array_size(list); ++i) {
        json_t* e = json_array_get(list, i);
        std::string type = json::string(e, "type").value_or("");
        if (type == "scene") {
            // Assigned anew on each scene event, so after the loop it tells whether the last scene
            // was HelloWorld, not whether one of them was.
            sawScene = json::string(e, "name") == std::string("HelloWorld");
        }
        if (type == "host" && json::string(e, "name") == std::string("startFlurry")) {
            json_t* params = json_object_get(e, "params");
            sawStart = json::string(params, "screenName") == std::string("Molarix - Splash");
        }
    }
    EXPECT_TRUE(sawScene);
    EXPECT_TRUE(sawStart);
    // Reading the events also empties the list, so a second request with no step between finds
    // none.
    EXPECT_EQ(json_array_size(json_object_get(send(R"({"cmd":"events"})").get(), "events")), 0u);

    json::Value tree = send(R"({"cmd":"tree"})");
    json_t* root = json_object_get(tree.get(), "tree");
    EXPECT_EQ(json::string(root, "kind"), std::string("Scene"));
    EXPECT_EQ(json::string(root, "class"), std::string("HelloWorld"));

    // The button, then the picture it shows, which is a node of its own.
    json::Value found = send(R"({"cmd":"find","texture":"play.png"})");
    json_t* nodes = json_object_get(found.get(), "nodes");
    ASSERT_EQ(json_array_size(nodes), 2u);
    json_t* play = json_array_get(nodes, 0);
    EXPECT_EQ(json::string(play, "kind"), std::string("MenuItem"));
    EXPECT_EQ(json::string(json_array_get(nodes, 1), "kind"), std::string("Sprite"));
    auto center = json::pair(play, "center");
    ASSERT_TRUE(center);
    // The button's centre is 83 % across and 45 % up: at 768 by 1024 that is x 637.4 and, counted
    // from the top, y 1024 - 460.8 = 563.2.
    EXPECT_NEAR(center->first, 0.83 * 768, 1.0);
    EXPECT_NEAR(center->second, 1024 - 0.45 * 1024, 1.0);  // view coordinates, y down

    json::Value stored = send(R"({"cmd":"store"})");
    json_t* mouth = json_object_get(json_object_get(stored.get(), "store"), "mouthNumber");
    EXPECT_EQ(json::string(mouth, "type"), std::string("int"));
    EXPECT_EQ(json_integer_value(json_object_get(mouth, "value")), 4);
}

TEST_F(DriverCommands, OpenShowsEveryScreenByItsNameOrItsClass) {
    send(R"({"cmd":"launch"})");
    for (ScreenId id : kAllScreens) {
        for (std::string_view name : {screenName(id), screenClassName(id)}) {
            // The raw string ends with the quote that opens the name; the closing quote and brace
            // are added after it, as in {"cmd":"open","screen":"drill"}.
            std::string line = R"({"cmd":"open","screen":")" + std::string(name) + "\"}";
            ASSERT_TRUE(ok(send(line))) << line;
            send(R"({"cmd":"step","frames":1})");
            json::Value tree = send(R"({"cmd":"tree"})");
            EXPECT_EQ(json::string(json_object_get(tree.get(), "tree"), "class"),
                      std::string(screenClassName(id)))
                << name;
        }
    }
}

TEST_F(DriverCommands, TouchesReachTheGameInViewCoordinates) {
    send(R"({"cmd":"launch"})");
    send(R"({"cmd":"step","seconds":1.5})");
    json::Value found = send(R"({"cmd":"find","texture":"play.png"})");
    auto center = json::pair(json_array_get(json_object_get(found.get(), "nodes"), 0), "center");
    ASSERT_TRUE(center);
    char line[256];
    // Both ends are the same point, so the drag amounts to a tap. The centre from find goes in
    // unconverted, since both commands use view coordinates.
    std::snprintf(line, sizeof line, R"({"cmd":"drag","from":[%f,%f],"to":[%f,%f],"steps":2})",
                  center->first, center->second, center->first, center->second);
    EXPECT_TRUE(ok(send(line)));
    send(R"({"cmd":"step","seconds":1.3})");
    json::Value tree = send(R"({"cmd":"tree"})");
    EXPECT_EQ(json::string(json_object_get(tree.get(), "tree"), "class"),
              std::string("BraceSelection"));
}

// Stored text that is not UTF-8 (a hand-edited file, say) is shown, marked, not dropped.
TEST_F(DriverCommands, StoredTextThatIsNotUtf8IsShownAndMarked) {
    ASSERT_TRUE(ok(send(R"({"cmd":"launch"})")));
    // Written to the store directly, because the driver refuses a command line that is not UTF-8.
    mx::Director::get().store().setString("name", "Zo\xEB");
    json::Value answer = send(R"({"cmd":"store"})");
    json_t* entry = json_object_get(json_object_get(answer.get(), "store"), "name");
    ASSERT_NE(entry, nullptr) << json::dump(answer.get());
    // The byte EB comes out as U+FFFD, which is EF BF BD in UTF-8; the valid text before it is
    // kept.
    EXPECT_EQ(json::string(entry, "value"), std::string("Zo\xEF\xBF\xBD"));
    EXPECT_TRUE(json_is_true(json_object_get(entry, "not_utf8")));
}

// Runs the real program in driver mode with the given input; returns its output. With
// `fileSizeLimit` its files cannot grow past that many bytes (a disk that is full).
std::string runDriver(const std::string& dataDir, const std::string& input, bool killAfter,
                      rlim_t fileSizeLimit = RLIM_INFINITY) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must drop its copy of the writing end of its own input, or it would never see
        // that input end when the parent closes its copy.
        close(toChild[1]);
        close(fromChild[0]);
        // Set after the fork, so the test process keeps its own limit. Both the limit and the
        // ignored signal carry over into the program that execl starts.
        if (fileSizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(MOLARIX_BINARY, MOLARIX_BINARY, "--driver", "--data-dir", dataDir.c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves at once, without running the exit handlers the
        // child copied from the test process.
        _exit(127);
    }
    close(toChild[0]);
    // With the parent's copy closed, a read gives end of file once the child is gone instead of
    // blocking.
    close(fromChild[1]);
    std::string output;
    auto writeAll = [&](const std::string& text) {
        ssize_t n = write(toChild[1], text.data(), text.size());
        (void)n;
    };
    auto readLine = [&] {
        std::string line;
        char c;
        // One byte at a time, so nothing past the newline is taken from the pipe. End of file also
        // ends the line, so a program that has died gives empty answers.
        while (read(fromChild[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    };
    // One line in, one answer out, so the kill comes after the last answer.
    size_t start = 0;
    // Each line of the input, the last included, must end in a newline, since start moves on from
    // where it is found. After a line of 15 characters the newline is at 15 and the next line
    // starts at 16.
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        writeAll(input.substr(start, end - start + 1));
        output += readLine() + "\n";
        start = end + 1;
    }
    if (killAfter) {
        // SIGKILL cannot be caught, so the program gets no chance to save on its way out.
        kill(pid, SIGKILL);
    }
    // Ends the input of a child that was not killed, so that it can finish; this has to come
    // before the wait below.
    close(toChild[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fromChild[0]);
    return output;
}

TEST(DriverProcess, AValueStoredBeforeAKillIsThereAtTheNextLaunch) {
    // The data directory is what links the two runs. The first is killed once it has answered, so
    // the value must be stored by then; the second reads it back without launching.
    mx::testing::TempDir data;
    std::string first = runDriver(data.path(),
                                  "{\"cmd\":\"launch\"}\n"
                                  "{\"cmd\":\"set\",\"key\":\"mouthNumber2\",\"type\":\"int\","
                                  "\"value\":5}\n",
                                  true);
    EXPECT_EQ(first, "{\"ok\":true}\n{\"ok\":true}\n");
    std::string second = runDriver(data.path(), "{\"cmd\":\"store\"}\n", false);
    EXPECT_NE(second.find("\"mouthNumber2\":{\"type\":\"int\",\"value\":5}"), std::string::npos)
        << second;
}

// A screenshot to a full disk answers with the reason and leaves no partial picture;
// an earlier picture at that path stays as it was.
TEST(DriverProcess, AScreenshotThatCannotBeWrittenWholeAnswersNotOk) {
    mx::testing::TempDir data;
    const std::string shot = data.file("shot.png");
    std::string answers = runDriver(data.path(),
                                    "{\"cmd\":\"launch\"}\n{\"cmd\":\"step\",\"seconds\":1}\n"
                                    "{\"cmd\":\"screenshot\",\"path\":\"" +
                                        shot + "\"}\n",
                                    false);
    ASSERT_NE(answers.find("\"t\":"), std::string::npos) << answers;
    if (answers.find("no SDL renderer") != std::string::npos) {
        GTEST_SKIP() << "no offscreen renderer here";
    }
    ASSERT_EQ(answers.substr(answers.rfind('{')), "{\"ok\":true}\n");
    std::FILE* f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long before = std::ftell(f);
    std::fclose(f);
    // The picture must be larger than the 40000 bytes allowed in the second run, or the limit
    // would not stop it from being written.
    ASSERT_GT(before, 40000);

    std::string full = runDriver(data.path(),
                                 "{\"cmd\":\"launch\"}\n{\"cmd\":\"step\",\"seconds\":2}\n"
                                 "{\"cmd\":\"screenshot\",\"path\":\"" +
                                     shot + "\"}\n",
                                 false, 40000);
    const std::string last = full.substr(full.rfind("{\"ok\""));
    // rfind from position 0 can match at the very start alone, so this checks the beginning of the
    // answer.
    EXPECT_EQ(last.rfind("{\"ok\":false,\"error\":\"screenshot failed: ", 0), 0u) << last;
    f = std::fopen(shot.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), before) << "the earlier picture is untouched";
    std::fclose(f);
    int parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        // The picture is written to the data directory, so a partial file left beside it under a
        // .part- name would be counted here.
        parts += entry.path().filename().string().find(".part-") != std::string::npos;
    }
    EXPECT_EQ(parts, 0);
}

}  // namespace
}  // namespace molarix::testing
