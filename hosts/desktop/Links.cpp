/*
 * Decides whether an address may be opened and starts a separate program to open it. Starting and
 * finishing are apart: open() records the child's process id, and later calls of poll() reap it
 * and report failure, so poll() has to be called repeatedly.
 */
#include "hosts/desktop/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace molarix {
namespace {

constexpr size_t kMaxAddress = 2048;

// `prefix` has to be lower case, since only the text's side is folded.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// `why` is written only when the answer is false. The length is tested before the address is
// scanned, and the scheme before the host, whose start depends on it.
bool isWebAddress(const std::string& address, std::string& why) {
    if (address.empty()) {
        why = "no address is set";
        return false;
    }
    if (address.size() > kMaxAddress) {
        why = "the address is longer than " + std::to_string(kMaxAddress) + " characters";
        return false;
    }
    size_t rest = 0;
    if (startsWithNoCase(address, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(address, "http://")) {
        rest = 7;
    } else {
        why = "only http and https addresses are opened";
        return false;
    }
    if (std::any_of(address.begin(), address.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up pass, so non-ASCII text is not refused here.
            return u <= 0x20 || u == 0x7f;
        })) {
        why = "the address holds spaces or control characters";
        return false;
    }
    // The host part ends at the first slash, question mark or hash; a port stays in it, so a
    // leading colon means that no name precedes it.
    const size_t hostEnd = address.find_first_of("/?#", rest);
    const std::string host =
        address.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
    if (host.empty() || host[0] == '@' || host[0] == ':') {
        why = "the address has no host";
        return false;
    }
    return true;
}

// Reaps the children that have already exited and drops their messages.
ProgramOpener::~ProgramOpener() {
    poll();  // what is still running goes on by itself
}

bool ProgramOpener::open(const std::string& address, std::string& error) {
    // Copies, because argv takes pointers to writable characters.
    std::string program = program_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value, not errno. Success means only that the child was
    // started; how it ended is learned in poll().
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        error = rc == ENOENT ? program_ + " is not installed (not found on the PATH)"
                             : "cannot run " + program_ + ": " + std::strerror(rc);
        return false;
    }
    children_.push_back(pid);
    return true;
}

std::vector<std::string> ProgramOpener::poll() {
    std::vector<std::string> problems;
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        // Asks for this one process, so other children of the host are left alone. 0 means still
        // running; an error drops the entry without a message.
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == 0) {
            ++it;
            continue;
        }
        if (done == *it && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            problems.push_back(
                program_ + " could not open the link (" +
                (WIFEXITED(status) ? "exit status " : "signal ") +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) + ")");
        }
        it = children_.erase(it);
    }
    return problems;
}

}  // namespace molarix
