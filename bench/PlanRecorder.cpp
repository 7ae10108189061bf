// The picture plan: which pictures each screen asks for while it runs, recorded from
// the bot playing whole treatments headless. The game reads it from its content
// folder to load the next screen's pictures ahead (content/pictures.plan).
#include <cstdio>

#include "bench/Play.h"
#include "bench/Sections.h"

namespace bench {

int recordPlan(const Options& o) {
    Played p = startGame(false);
    const double interval = p.harness->director().getAnimationInterval();
    const double limit = o.quick ? 600 : 7200;  // game seconds
    for (double t = 0; t < limit && !p.bot->done(); t += interval) {
        playFrame(p);
    }
    std::printf(
        "# The pictures each screen asks for while it runs (its own later ones and those of\n"
        "# the screen built after it), loaded ahead when the screen starts. Recorded by\n"
        "# scripts/picture-plan.sh from the bot playing whole treatments.\n");
    std::fputs(p.harness->director().textures().planText().c_str(), stdout);
    return p.bot->exitStatus();
}

}  // namespace bench
