// Flat memory: the heaviest screen replaced a hundred times, drawn through SDL and
// headless; and ten hours of headless autoplay against its first hour.
#include <set>
#include <string>

#include "bench/Measure.h"
#include "bench/Play.h"
#include "bench/Sections.h"
#include "engine/core/Sprite.h"
#include "game/shell/ScreenId.h"

namespace bench {

namespace {

// The bytes of the different pictures a tree shows.
size_t pictureBytes(const mx::Node* node, std::set<const mx::Texture*>& seen) {
    size_t bytes = 0;
    if (auto* sprite = dynamic_cast<const mx::Sprite*>(node)) {
        const mx::Texture* t = sprite->getTexture().get();
        if (t && seen.insert(t).second) {
            bytes += size_t(t->width()) * t->height() * 4;
        }
    }
    for (const auto& child : node->getChildren()) {
        bytes += pictureBytes(child.get(), seen);
    }
    return bytes;
}

molarix::ScreenId heaviestScreen(size_t& bytes) {
    molarix::Harness h(gameOptions(false));
    h.launch(768, 1024);
    molarix::ScreenId heaviest = molarix::ScreenId::Title;
    bytes = 0;
    for (molarix::ScreenId id : molarix::kAllScreens) {
        h.open(id);
        h.step(1.0);
        std::set<const mx::Texture*> seen;
        const size_t b = pictureBytes(h.director().getRunningScene(), seen);
        if (b > bytes) {
            bytes = b;
            heaviest = id;
        }
    }
    return heaviest;
}

// Opens the screen and shows it for half a second. Headless, that half second passes
// in a fraction of a millisecond, less than the work a screen starts ahead (its note's
// layout) takes on its worker; in play that work is long done by then, so it is
// waited for here too, and what is measured is what a screen leaves behind, not where
// the worker happens to be.
void showHalfASecond(molarix::Harness& h, molarix::ScreenId id) {
    h.open(id);
    h.step(0.5);
    h.director().textPictures().finishAhead();
    h.takeEvents();
}

long replacementGrowthKb(molarix::ScreenId id, bool drawn, int times) {
    molarix::Harness h(gameOptions(drawn));
    h.launch(768, 1024);
    for (int i = 0; i < 10; ++i) {  // the first ones fill caches and pools
        showHalfASecond(h, id);
    }
    const long before = residentKb();
    for (int i = 0; i < times; ++i) {
        showHalfASecond(h, id);
    }
    return residentKb() - before;
}

}  // namespace

int memorySection(const Options& o) {
    size_t bytes = 0;
    const molarix::ScreenId heaviest = heaviestScreen(bytes);
    const std::string name(molarix::screenName(heaviest));
    const int times = o.quick ? 20 : 100;
    note("heaviest screen: " + name + ", " + fixed(double(bytes) / (1 << 20), 1) +
         " MB of pictures");
    const long drawn = replacementGrowthKb(heaviest, true, times);
    row("resident growth over " + std::to_string(times) + " replacements of " + name +
            ", drawn through SDL",
        std::to_string(drawn) + " KB", "<= 1024 KB", drawn <= 1024);
    const long headless = replacementGrowthKb(heaviest, false, times);
    row("resident growth over " + std::to_string(times) + " replacements of " + name + ", headless",
        std::to_string(headless) + " KB", "<= 0 KB", headless <= 0);

    const double hour = o.quick ? 360 : 3600;
    Played p = startGame(false);
    const double interval = p.harness->director().getAnimationInterval();
    long afterFirst = 0;
    const long frames = long(10 * hour / interval);
    for (long i = 1; i <= frames; ++i) {
        playFrame(p);
        if (i == long(hour / interval)) {
            afterFirst = residentKb();
        }
    }
    const long end = residentKb();
    row("headless autoplay of " + fixed(10 * hour / 3600, 1) +
            " game hours, resident at the end - after the first tenth",
        std::to_string(end - afterFirst) + " KB (" + std::to_string(afterFirst) + " -> " +
            std::to_string(end) + " KB)",
        "<= 2048 KB", end - afterFirst <= 2048);
    return 0;
}

}  // namespace bench
