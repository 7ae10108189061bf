// Figures taken from programs of their own: start-up to the first presented frame
// against a minimal SDL program, and the CPU an idle title screen uses in a window
// (the offscreen driver's, and an X11 one on Xvfb where there is Xvfb).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Measure.h"
#include "bench/Sections.h"

// Children are launched with spawn() and measured from outside. startupRows() times the game and
// the minimal program as a pair in each round, reading a timestamp each child writes to its
// standard error, and judges the median of the ratios. idleRows() lets the game settle, then
// samples its processor time from /proc, first with the offscreen driver and then on a virtual X
// server if one came up. That server has to outlive the second measurement, so it is stopped last.
extern char** environ;

namespace bench {

namespace {

// The monotonic clock has one origin for the whole machine, so timeToFirstFrame() can subtract a
// reading taken here from one the child prints, provided the child reports nanoseconds of the same
// clock.
long long monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The result holds pointers into `environ` and into the strings of `extra`, so `extra` must stay
// alive and unchanged until the child has been started.
std::vector<char*> environmentWith(std::vector<std::string>& extra) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool replaced = false;
        for (const std::string& x : extra) {
            // Compares names up to and including the '=', so "DISPLAY=:5" replaces an inherited
            // "DISPLAY=:0" but leaves a longer name such as "DISPLAY_X=1" alone.
            replaced = replaced || s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        }
        if (!replaced) {
            env.push_back(*e);
        }
    }
    for (std::string& x : extra) {
        env.push_back(x.data());
    }
    env.push_back(nullptr);
    return env;
}

// Starts `argv` with the extra environment, its standard error into `errFd` (or
// nowhere); returns its pid.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> extraEnv, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<char*> env = environmentWith(extraEnv);
    pid_t pid = -1;
    // args[0] is used as a path without a PATH search, so callers pass a full one. Failure comes
    // back as the return value, and pid is then set to -1 for callers to test.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string freshDataDir() {
    char pattern[] = "/tmp/molarix-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

const std::vector<std::string> kOffscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

// Milliseconds from starting `argv` to its first presented frame; -1 on failure.
double timeToFirstFrame(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    std::vector<std::string> env = kOffscreen;
    env.push_back("LD_PRELOAD=" + binDir() + "/libbench_first_frame.so");
    const long long start = monotonicNs();
    pid_t pid = spawn(argv, env, fds[1]);
    // The child has its own copy of the write end. If the parent kept this one open, read() below
    // would never see end of file and the loop would not finish.
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // Reads until the write end is closed everywhere, which normally means until the child exits,
    // so the timing depends on the timestamp in the text and not on when this loop ends.
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0) {
        waitpid(pid, &status, 0);
    }
    const size_t at = out.find("first-frame ");
    if (pid <= 0 || at == std::string::npos) {
        return -1;
    }
    // Skips the 12 characters of "first-frame " and converts to milliseconds: a start of
    // 5000000000 and a printed 5120000000 give 120.
    return double(std::atoll(out.c_str() + at + 12) - start) / 1e6;
}

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last ')'.
    const size_t close = all.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    // Past ") " the next field is the process state, number 3 in the stat line, which is why the
    // count starts at 3.
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14 || i == 15) {  // utime, stime
            ticks += std::atof(f.c_str());
        }
        if (i == 15) {
            break;
        }
    }
    // Clock ticks become seconds: 250 user and 50 system ticks at 100 a second give 3.0.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

void startupRows(const Options& o) {
    const std::string game = binDir() + "/molarix";
    const std::string minimal = binDir() + "/bench_min_sdl";
    std::vector<double> gameMs, minMs, ratios;
    for (int r = 0; r < (o.quick ? 2 : 2 * o.repeats); ++r) {
        const std::string data = freshDataDir();
        const double g = timeToFirstFrame({game, "--data-dir", data, "--size", "768x1024"});
        const double m = timeToFirstFrame({minimal});
        std::filesystem::remove_all(data);
        // One failed start ends the whole measurement with a failing row; rounds already taken are
        // dropped.
        if (g <= 0 || m <= 0) {
            row("start-up to the first presented title frame", "the program did not start", "",
                false);
            return;
        }
        gameMs.push_back(g);
        minMs.push_back(m);
        ratios.push_back(g / m);
    }
    const Stats s = stats(ratios);
    row("start-up to the first presented title frame / a minimal SDL program",
        show(s) + "x (game " + fixed(stats(gameMs).median, 1) + " ms, minimal " +
            fixed(stats(minMs).median, 1) + " ms)",
        "<= 1.5x", s.median <= 1.5);
}

namespace {

// The CPU share of one core that the title screen left alone uses, in a window of the
// video driver the environment names; empty when the program did not start.
std::vector<double> idleShares(const Options& o, const std::vector<std::string>& env) {
    const std::string data = freshDataDir();
    pid_t pid = spawn({binDir() + "/molarix", "--data-dir", data, "--size", "768x1024"}, env, -1);
    std::vector<double> shares;
    if (pid <= 0) {
        return shares;
    }
    // Start-up work must be over before the first sample, or it would count as idle use.
    std::this_thread::sleep_for(std::chrono::seconds(o.quick ? 2 : 4));
    for (int r = 0; r < (o.quick ? 1 : o.repeats); ++r) {
        const double c0 = cpuSeconds(pid), t0 = nowSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(o.quick ? 1 : 2));
        // Processor time over elapsed time: 0.12 s used in 2 s is 6 %. Threads are summed, so a
        // busy program can exceed 100.
        shares.push_back((cpuSeconds(pid) - c0) / (nowSeconds() - t0) * 100);
    }
    kill(pid, SIGTERM);
    int status = 0;
    // Waits for the game to end before its data directory is removed, and reaps the process.
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(data);
    return shares;
}

void idleRow(const std::string& where, const std::vector<double>& shares) {
    if (shares.empty()) {
        row("idle title screen in " + where, "the program did not start", "", false);
        return;
    }
    const Stats s = stats(shares);
    row("idle title screen in " + where + ", share of one core", show(s, 1) + " %", "<= 10 %",
        s.median <= 10);
}

// An X server of its own (Xvfb, software GL) for the window a desktop player gets:
// double-buffered GLX, unlike the offscreen driver's. Its display number, or -1.
int startXvfb(pid_t& server) {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) {
        return -1;
    }
    // With -displayfd the server picks a free display and writes its number and a newline to that
    // descriptor, which it inherits under the same number.
    server = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                    "1024x1280x24", "-nolisten", "tcp"},
                   {}, -1);
    // Lets the read loop end if the server dies before writing a number.
    close(fds[1]);
    std::string number;
    char c;
    while (server > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    return server > 0 && !number.empty() ? std::atoi(number.c_str()) : -1;
}

}  // namespace

void idleRows(const Options& o) {
    idleRow("a window", idleShares(o, kOffscreen));
    pid_t server = -1;
    const int display = startXvfb(server);
    if (display < 0) {
        note("idle title screen in an X11 window: no Xvfb here");
    } else {
        idleRow("an X11 window (Xvfb)",
                idleShares(o, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "DISPLAY=:" + std::to_string(display)}));
    }
    // Tested apart from the display number, because a server may have started without reporting
    // one and must still be stopped.
    if (server > 0) {
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
    }
}

}  // namespace bench
