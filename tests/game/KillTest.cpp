// The real program killed (SIGKILL) at random moments: during a stream of stored
// writes under the driver, and in the middle of whole visits played by the autoplay,
// again and again on one data folder. After every kill the store must open without
// being set aside, pass SQLite's check, hold only progress the game can produce, and
// keep every write the driver had confirmed. MOLARIX_KILLS sets how many kills
// (MOLARIX_KILL_SEED the seed); the figures are printed at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"
#include "harness/ProgressCheck.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

int64_t envNumber(const char* name, int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

// The program with its standard input and output on pipes.
class Child {
  public:
    explicit Child(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(MOLARIX_BINARY, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Child() { kill(); }

    bool send(const std::string& line) {
        std::string text = line + "\n";
        return write(toChild_, text.data(), text.size()) == ssize_t(text.size());
    }
    // One line of output; false at its end.
    bool readLine(std::string& line) {
        line.clear();
        char c;
        while (read(fromChild_, &c, 1) == 1) {
            if (c == '\n') {
                return true;
            }
            line += c;
        }
        return false;
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (toChild_ >= 0) {
            close(toChild_);
            close(fromChild_);
            toChild_ = fromChild_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

struct Figures {
    int64_t kills = 0;
    int64_t duringWrites = 0;
    int64_t duringVisits = 0;
    int64_t confirmedWrites = 0;
};

class KillTest : public ::testing::Test {
  protected:
    KillTest() { log_.setQuiet(true); }

    // The store as the next launch finds it.
    void checkStore(const std::map<std::string, std::set<std::string>>& allowed,
                    const std::string& after) {
        mx::Store store(log_, sink_);
        ASSERT_TRUE(store.open(data_.file("settings.sqlite"))) << after;
        ASSERT_TRUE(store.isOpen()) << after;
        ASSERT_EQ(store.movedAsideTo(), "") << after << ": the store was damaged";
        ASSERT_EQ(progressProblem(store), "") << after;
        for (const auto& [key, values] : allowed) {
            ASSERT_TRUE(values.count(store.getString(key)))
                << after << ": the confirmed write of " << key << " is lost ("
                << store.getString(key) << ")";
        }
    }

    // Confirmed writes of counters under the driver, with the game running between
    // them; the kill comes right after one more write is sent.
    void killDuringWrites(std::mt19937_64& rng, Figures& figures) {
        Child child({MOLARIX_BINARY, "--driver", "--data-dir", data_.path()});
        std::string answer;
        ASSERT_TRUE(child.send(R"({"cmd":"launch"})") && child.readLine(answer));
        const int writes = int(rng() % 60);
        for (int i = 0; i < writes; ++i) {
            const std::string key = "killtest" + std::to_string(rng() % 4);
            const std::string value = std::to_string(++counter_);
            child.send(R"({"cmd":"set","key":")" + key + R"(","type":"string","value":")" + value +
                       "\"}");
            if (!child.readLine(answer) || answer != R"({"ok":true})") {
                FAIL() << "the driver did not confirm a write: " << answer;
            }
            allowed_[key] = {value};
            ++figures.confirmedWrites;
            if (rng() % 5 == 0) {
                child.send(R"({"cmd":"step","frames":)" + std::to_string(rng() % 40) + "}");
                child.readLine(answer);
            }
        }
        const std::string key = "killtest" + std::to_string(rng() % 4);
        const std::string value = std::to_string(++counter_);
        child.send(R"({"cmd":"set","key":")" + key + R"(","type":"string","value":")" + value +
                   "\"}");
        if (rng() % 2) {
            child.readLine(answer);  // sometimes just after the answer, sometimes before
        }
        child.kill();
        allowed_[key].insert(value);  // unconfirmed: either value may be there
        ++figures.duringWrites;
    }

    // Whole visits played by the autoplay, killed after a random number of its lines.
    void killDuringVisits(std::mt19937_64& rng, Figures& figures) {
        Child child({MOLARIX_BINARY, "--headless", "--autoplay", "--data-dir", data_.path(),
                     "--seed", std::to_string(rng() % 100000), "--seconds", "900"});
        const int lines = 1 + int(rng() % 30);
        std::string line;
        for (int i = 0; i < lines && child.readLine(line); ++i) {
        }
        child.kill();
        ++figures.duringVisits;
    }

    mx::testing::TempDir data_;
    std::map<std::string, std::set<std::string>> allowed_;
    int64_t counter_ = 0;

  private:
    mx::EventSink sink_;
    mx::Log log_{sink_};
};

TEST_F(KillTest, NothingConfirmedIsLostAndNothingIsDamagedByAKillAtAnyMoment) {
    const int64_t kills = envNumber("MOLARIX_KILLS", 50);
    const uint64_t seed = uint64_t(envNumber("MOLARIX_KILL_SEED", 1224));
    std::mt19937_64 rng(seed);
    Figures figures;
    for (int64_t k = 0; k < kills; ++k) {
        if (rng() % 2) {
            killDuringWrites(rng, figures);
        } else {
            killDuringVisits(rng, figures);
        }
        ++figures.kills;
        checkStore(allowed_,
                   "after kill " + std::to_string(k + 1) + " of seed " + std::to_string(seed));
        if (HasFatalFailure()) {
            return;
        }
    }
    std::printf(
        "kills: %lld (%lld during writes, %lld during visits), seed %llu; confirmed writes: "
        "%lld, lost: 0; damaged stores: 0\n",
        static_cast<long long>(figures.kills), static_cast<long long>(figures.duringWrites),
        static_cast<long long>(figures.duringVisits), static_cast<unsigned long long>(seed),
        static_cast<long long>(figures.confirmedWrites));
}

}  // namespace
}  // namespace molarix::testing
