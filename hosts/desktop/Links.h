// Links: the addresses the desktop host may open outside the game, and the opening
// itself, in the system's browser through xdg-open.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace molarix {

// The host's link settings (the game only asks for "more games" or "the privacy
// policy"; where they lead is the host's matter).
struct LinkSettings {
    std::string moreGames;
    std::string privacyPolicy;
};

// Whether `address` may go to the browser: an http or https address with a host,
// of printable characters without spaces. Otherwise false with the reason.
bool isWebAddress(const std::string& address, std::string& why);

// Opens addresses in another program.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // Starts opening `address`; false with `error` when it cannot even start.
    virtual bool open(const std::string& address, std::string& error) = 0;
    // Called once a frame: collects what has finished (never blocks) and returns
    // what went wrong with it, one line each.
    virtual std::vector<std::string> poll() { return {}; }
};

// Runs `program` (found on the PATH) with the address as its one argument, without
// a shell, and reaps it without waiting; a failing exit status is logged.
class ProgramOpener final : public LinkOpener {
  public:
    explicit ProgramOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    ~ProgramOpener() override;
    bool open(const std::string& address, std::string& error) override;
    std::vector<std::string> poll() override;
    size_t running() const { return children_.size(); }

  private:
    std::string program_;
    std::vector<pid_t> children_;
};

}  // namespace molarix
