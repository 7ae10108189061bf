// ChildProcess: a server program a test starts (nginx, the promotion server tool),
// its output in a file, and waits that look again whenever a file in a folder
// changes or the program ends: bounded, never sleeping.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace mx::testing {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs `argv` (argv[0] a path) with its standard output and error in `outputFile`.
    bool start(const std::vector<std::string>& argv, const std::string& outputFile) {
        stop();
        pid_ = fork();
        if (pid_ == 0) {
            int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // Whether it still runs (an ended one is reaped and forgotten).
    bool running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
        }
        return pid_ > 0;
    }

    // Waits (at most about 5 s without news) until `ready` holds; false when it does
    // not, or when the program ended first.
    bool waitFor(const std::string& dir, const std::function<bool()>& ready) const {
        int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO);
        int process = int(syscall(SYS_pidfd_open, pid_, 0));
        bool ok = false;
        for (int round = 0; round < 1000 && !(ok = ready()); ++round) {
            pollfd fds[2] = {{watch, POLLIN, 0}, {process, POLLIN, 0}};
            if (poll(fds, 2, 5000) <= 0 || (fds[1].revents & POLLIN)) {
                ok = ready();
                break;
            }
            char drain[4096];
            while (read(watch, drain, sizeof drain) > 0) {
            }
        }
        close(process);
        close(watch);
        return ok;
    }

    // Asks it to end (SIGTERM) and waits; its wait status, or -1 if none was running.
    int stop() {
        int status = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace mx::testing
