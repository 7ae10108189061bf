// molarix: the desktop host. Plays the game in a window, or headless where there is
// no display, or under the automation driver.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/services/Log.h"
#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/Driver.h"
#include "hosts/desktop/Monkey.h"
#include "hosts/desktop/Options.h"

// Picks one way to run and returns its exit status. The checks are ordered and the first match
// wins: a bad option comes before help, then the version, the monkey run, the driver, the window
// and last the headless run. With both a monkey count and the driver set, for instance, only the
// monkey runs.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    molarix::ParsedOptions parsed = molarix::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "molarix: %s\nTry 'molarix --help' for the options.\n",
                     parsed.error.c_str());
        return 2;
    }
    const molarix::Options& options = parsed.options;
    if (options.help) {
        std::fputs(molarix::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("molarix %s\n", MOLARIX_VERSION);
        return 0;
    }
    if (options.monkey > 0) {
        molarix::MonkeyOptions mo;
        mo.events = options.monkey;
        // Without a seed the monkey gets 1, so such runs all start from the same seed; the driver
        // below is handed the absent seed as it is.
        mo.seed = options.seed.value_or(1);
        mo.dataDir = options.dataDir;
        mo.contentDir = molarix::contentDirOf(options);
        mo.width = options.width;
        mo.height = options.height;
        return molarix::runMonkey(mo);
    }
    if (options.driver) {
        molarix::HarnessOptions ho;
        ho.contentDir = molarix::contentDirOf(options);
        ho.dataDir = options.dataDir;
        ho.seed = options.seed;
        ho.promoServer = options.promoServer;
        ho.window = options.window;
        ho.echoLog = true;
        ho.logFile = mx::Log::defaultFile();
        ho.windowWidth = options.width;
        ho.windowHeight = options.height;
        molarix::Driver driver(ho, options.width, options.height);
        return driver.run(std::cin, std::cout);
    }
    if (!options.headless) {
        bool noDisplay = false;
        int status = molarix::runWindow(options, noDisplay);
        // The status counts only if there was a display. Otherwise control falls through to the
        // headless run, whose result becomes the exit status.
        if (!noDisplay) {
            return status;
        }
        std::fprintf(stderr, "molarix: no display, running headless instead\n");
    }
    return molarix::runHeadless(options);
}
