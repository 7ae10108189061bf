/*
 * Reads the command line into an Options value in one pass, driven by two tables: options that
 * just switch something on, and options whose value is parsed by a small function. The environment
 * is read first, so that an option on the command line replaces what it set. The first mistake
 * ends the parse with a message in `error`, and the options are then only partly filled, so a
 * caller has to look at `error` before using them. When an option is repeated, the last one
 * counts.
 */
#include "hosts/desktop/Options.h"

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>

namespace molarix {
namespace {

// Reads "800x600" as two numbers around the first 'x'. `w` and `h` are written only when the whole
// text is good, so a bad size leaves the defaults in place.
bool parseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    char* end = nullptr;
    long width = std::strtol(text.c_str(), &end, 10);
    // The width has to end exactly at the 'x', which rejects "80ax60". "x600" gets past this test,
    // since strtol stops where it began, but its width is then 0 and fails the range test below.
    if (end != text.c_str() + x) {
        return false;
    }
    const char* rest = text.c_str() + x + 1;
    long height = std::strtol(rest, &end, 10);
    // *end has to be the end of the text, so "8x8x8" is refused. A number too long for strtol
    // comes back as the largest or smallest long and fails the range test; that test also has to
    // come before the casts to int.
    if (*rest == '\0' || *end != '\0' || width < 1 || height < 1 || width > 8192 || height > 8192) {
        return false;
    }
    w = int(width);
    h = int(height);
    return true;
}

// An upper limit that no uint64_t exceeds, for options without a limit of their own.
constexpr uint64_t kAnyNumber = std::numeric_limits<uint64_t>::max();

// A whole number from `least` to `most`, as strtoull reads it but never negative:
// stored in `out`, or false.
template <class T>
bool wholeNumber(const std::string& text, uint64_t least, uint64_t most, T& out) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    // strtoull turns "-1" into a huge positive number instead of failing, so the minus sign needs
    // its own test. Empty text would read as 0, which is a valid value where `least` is 0.
    if (text.empty() || *end != '\0' || text[0] == '-' || n < least || n > most) {
        return false;
    }
    // The range was tested at full width, so narrowing to int for --visits, at most 10000, loses
    // nothing. For --seed, T is an optional: the cast makes it hold a value, so a given seed of 0
    // stays different from no seed.
    out = static_cast<T>(n);
    return true;
}

// A base address the HTTP client can use: http:// or https:// and a host.
bool isServerAddress(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        if (url.rfind(scheme, 0) == 0 && url.size() > std::string(scheme).size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The defaults named here (768x1024, 90 seconds) are typed by hand and repeat the initial values
// in Options; change both together.
std::string usage() {
    return "Usage: molarix [options]\n"
           "Plays Molarix, the children's dentist game. Opens a window where there is a\n"
           "display and runs headless (printing what the game does) where there is none.\n"
           "\n"
           "Options:\n"
           "  --size WxH           window or surface size in pixels (default 768x1024)\n"
           "  --data-dir DIR       the writable folder for the stored progress\n"
           "  --content-dir DIR    the content folder (default: next to the program)\n"
           "  --promo-server URL   the promotion server's base address, e.g.\n"
           "                       http://127.0.0.1:8765 (default: $MOLARIX_PROMO_SERVER;\n"
           "                       without either, no promotion is fetched)\n"
           "  --headless           no window and no sound; prints host messages and screens\n"
           "  --seconds N          length of a headless run in game seconds (default 90;\n"
           "                       an autoplay run lasts until its visits are played)\n"
           "  --seed N             a seeded random source instead of the system's\n"
           "  --driver             the automation driver: JSON commands on standard input\n"
           "  --window             with --driver: show a real window as well\n"
           "  --autoplay           the game plays whole treatments by itself (on a fresh\n"
           "                       data folder unless --data-dir is given), one line per\n"
           "                       screen; exit status 1 if a screen could not be finished\n"
           "  --visits N           with --autoplay: play N visits (default: until both\n"
           "                       patients have finished a treatment and started anew)\n"
           "  --verbose            in a window: print every message the game sends its host\n"
           "  --more-games-url URL where \"more games\" leads (after the parental gate)\n"
           "  --privacy-url URL    where \"privacy policy\" leads (after the parental gate)\n"
           "  --monkey N           N random events (taps and drags on buttons and tools, back\n"
           "                       keys, background, host replies, restarts) on the headless\n"
           "                       game with --seed S, checking the game and its store after\n"
           "                       each; prints the seed and event number of a failure\n"
           "  --screenshot-dir DIR headless and autoplay runs save a PNG of each new screen\n"
           "  --version            the version\n"
           "  --help               this text\n"
           "\n"
           "In a window: drag with the mouse or a finger; Escape is the back key; F11\n"
           "switches full screen on and off.\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    Options& o = out.options;
    // A variable that is set but empty counts as not set. A bad address here ends the parse before
    // any argument is looked at.
    if (const char* env = std::getenv(kPromoServerVariable); env && env[0] != '\0') {
        o.promoServer = env;
        if (!isServerAddress(o.promoServer)) {
            out.error = std::string("bad value '") + env + "' for " + kPromoServerVariable +
                        " (an http:// or https:// address)";
            return out;
        }
    }
    // The pointers lead into `out.options`, so the table must not outlive this call.
    const std::map<std::string, bool*> flags = {
        {"--headless", &o.headless}, {"--driver", &o.driver},   {"--window", &o.window},
        {"--autoplay", &o.autoplay}, {"--help", &o.help},       {"-h", &o.help},
        {"--version", &o.version},   {"--verbose", &o.verbose},
    };
    // Each function stores its value and returns whether it was acceptable. Several assign first
    // and test afterwards, so a refused value may already be in the options when the error is
    // returned. The two link options accept any text, even none.
    const std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--size",
         [&](const std::string& v) { return o.sizeGiven = parseSize(v, o.width, o.height); }},
        {"--data-dir", [&](const std::string& v) { return !(o.dataDir = v).empty(); }},
        {"--content-dir", [&](const std::string& v) { return !(o.contentDir = v).empty(); }},
        {"--promo-server",
         [&](const std::string& v) { return isServerAddress(o.promoServer = v); }},
        {"--more-games-url", [&](const std::string& v) { return (o.moreGamesUrl = v), true; }},
        {"--privacy-url", [&](const std::string& v) { return (o.privacyUrl = v), true; }},
        {"--screenshot-dir", [&](const std::string& v) { return !(o.screenshotDir = v).empty(); }},
        {"--seed", [&](const std::string& v) { return wholeNumber(v, 0, kAnyNumber, o.seed); }},
        {"--visits", [&](const std::string& v) { return wholeNumber(v, 1, 10000, o.visits); }},
        {"--monkey", [&](const std::string& v) { return wholeNumber(v, 1, 100000000, o.monkey); }},
        {"--seconds",
         [&](const std::string& v) {
             char* end = nullptr;
             double n = std::strtod(v.c_str(), &end);
             // Written as !(n > 0) so that "nan", which strtod accepts, is refused too; "inf"
             // fails the upper limit.
             if (v.empty() || *end != '\0' || !(n > 0) || n > 86400) {
                 return false;
             }
             o.seconds = n;
             return true;
         }},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        // Kept apart from `value`, because "--data-dir=" does give a value, an empty one, which
        // must be refused and not replaced by the next argument.
        bool inlineValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // A flag takes no value: "--headless=1" falls through to the valued options, is not found
        // there and is reported as unknown.
        if (auto f = flags.find(arg); f != flags.end() && !inlineValue) {
            *f->second = true;
            continue;
        }
        auto v = valued.find(arg);
        if (v == valued.end()) {
            out.error = "unknown option '" + args[i] + "'";
            return out;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                out.error = "option '" + arg + "' needs a value";
                return out;
            }
            // Moving `i` on keeps the value from being read as an option in the next round. The
            // value is taken as it stands, even if it starts with "--".
            value = args[++i];
        }
        if (!v->second(value)) {
            out.error = "bad value '" + value + "' for option '" + arg + "'";
            return out;
        }
    }
    return out;
}

}  // namespace molarix
