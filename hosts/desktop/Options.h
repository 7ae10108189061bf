// Options: the desktop host's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace molarix {

struct Options {
    int width = 768;
    int height = 1024;
    bool sizeGiven = false;
    std::string dataDir;
    std::string contentDir;
    std::string promoServer;
    std::string screenshotDir;
    std::optional<uint64_t> seed;
    bool headless = false;
    bool driver = false;
    bool window = false;  // with --driver: a real window too
    bool autoplay = false;
    bool help = false;
    bool version = false;
    bool verbose = false;  // in a window: print every host message
    // Where the title screen's links lead (the host's settings, not the game's).
    std::string moreGamesUrl = MOLARIX_MORE_GAMES_URL;
    std::string privacyUrl = MOLARIX_PRIVACY_URL;
    double seconds = 90;  // length of a headless run, in game seconds
    int visits = 0;       // visits the autoplay plays; 0: until both patients start over
    uint64_t monkey = 0;  // events of a monkey run; 0: no monkey
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

// The environment variable that sets the promotion server when --promo-server is not given.
inline constexpr const char* kPromoServerVariable = "MOLARIX_PROMO_SERVER";

ParsedOptions parseOptions(const std::vector<std::string>& args);
// The text of --help.
std::string usage();

}  // namespace molarix
