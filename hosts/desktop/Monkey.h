// Monkey: `molarix --monkey N --seed S`. N random events on the headless game: taps
// and drags (mostly on buttons and pictures), a second finger, lost touch ends, the
// back key, trips to the background, host replies good and bad, waits, now and then a
// stretch of the autoplay's purposeful play (to get deep into the visits), and the
// game ended and opened again on the same data folder. After every event it checks that
// a screen runs, that the stored progress holds values the game can produce, and
// that the store file opens, passes its check and matches the game's values. A
// failure prints the seed and the event number and exits with status 1.
#pragma once

#include <cstdint>
#include <string>

namespace molarix {

struct MonkeyOptions {
    uint64_t events = 1000;
    uint64_t seed = 1;
    std::string dataDir;     // empty: a fresh folder, removed after a run that passes
    std::string contentDir;  // empty: the built content folder
    int width = 768;
    int height = 1024;
};

int runMonkey(const MonkeyOptions& options);

}  // namespace molarix
