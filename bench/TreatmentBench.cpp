// A whole treatment drawn through SDL's GL renderer offscreen from a cold cache,
// played by the bot: every frame of the game timed (its work, drawing, and the wait
// for the driver; not the bot's), every screen change judged on its slowest frame and
// on its frames against their screen's median; and the run's peak memory. The child
// prints raw figures; the parent repeats it and sums up.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Measure.h"
#include "bench/Play.h"
#include "bench/Sections.h"
#include "game/shell/ScreenId.h"

namespace bench {

namespace {

constexpr double kWindowBefore = 1.0;  // game seconds around a change that count as its frames
constexpr double kWindowAfter = 1.0;

struct Frame {
    double t;
    double ms;
    int shown;  // which screen the frame showed: a number that grows with each new one
};

// A change's frames are the second before it and the second after, where a change
// is counted when its fade ends (the frame that asked for the fade built the new
// screen). Two screens may differ in what a steady frame costs (a note pad over
// everything against a whole mouth being brushed), so each frame is judged against
// the median of the change's frames that show the same screen: the frame that builds
// the next screen still shows the one before, and is judged against that screen's.
struct Judged {
    double slowestMs = 0;
    double worstRatio = 0;
    double wholeWindowRatio = 0;  // the slowest frame / the median of all of them
};

Judged judgeChange(const std::vector<Frame>& frames, double at) {
    std::map<int, std::vector<double>> byScreen;
    std::vector<double> all;
    for (const Frame& f : frames) {
        if (f.t >= at - kWindowBefore && f.t <= at + kWindowAfter) {
            byScreen[f.shown].push_back(f.ms);
            all.push_back(f.ms);
        }
    }
    Judged j;
    for (const auto& [screen, ms] : byScreen) {
        const Stats s = stats(ms);
        j.worstRatio = std::max(j.worstRatio, s.hi / s.median);
        j.slowestMs = std::max(j.slowestMs, s.hi);
    }
    if (!all.empty()) {
        j.wholeWindowRatio = j.slowestMs / stats(all).median;
    }
    return j;
}

}  // namespace

int treatmentSection(const Options& o) {
    resetPeakNewBytes();
    Played p = startGame(true);
    std::vector<Frame> frames;
    const mx::Scene* lastShown = nullptr;
    int shownNumber = 0;
    std::vector<std::pair<double, std::string>> changes;
    std::set<std::string> seen;
    std::set<std::string> all;
    for (molarix::ScreenId id : molarix::kAllScreens) {
        all.insert(std::string(molarix::screenClassName(id)));
    }
    std::string current;
    size_t unused = 0;
    double checkUnusedAt = -1, doneAt = -1;
    const double limit = o.quick ? 120 : 900;
    while (p.harness->time() < limit && (doneAt < 0 || p.harness->time() < doneAt)) {
        const double frameSeconds = playFrame(p, [&](const std::string& name) {
            changes.push_back(
                {p.harness->time(), (current.empty() ? "start" : current) + " -> " + name});
            current = name;
            seen.insert(name);
            checkUnusedAt = p.harness->time() + 0.1;
            if (doneAt < 0 && seen.size() >= all.size() && name == "BraceSelection") {
                doneAt = p.harness->time() + kWindowAfter;
            }
        });
        const mx::Scene* nowShown = p.harness->director().getShownScene();
        shownNumber += nowShown != lastShown ? 1 : 0;
        lastShown = nowShown;
        frames.push_back({p.harness->time(), frameSeconds * 1000, shownNumber});
        if (checkUnusedAt >= 0 && p.harness->time() >= checkUnusedAt) {
            checkUnusedAt = -1;
            unused = std::max(unused, p.harness->director().textures().unusedCount());
        }
    }
    std::map<std::string, int> occurrence;
    for (size_t i = 1; i < changes.size(); ++i) {  // the first is the start-up
        const auto& [at, label] = changes[i];
        const Judged j = judgeChange(frames, at);
        std::printf("change\t%s #%d\t%.3f\t%.3f\t%.3f\n", label.c_str(), ++occurrence[label],
                    j.slowestMs, j.worstRatio, j.wholeWindowRatio);
    }
    std::string screens;
    for (const std::string& s : seen) {
        screens += (screens.empty() ? "" : " ") + s;
    }
    std::printf("screens\t%s\t%.0f\n", screens.c_str(), p.harness->time());
    std::printf("unused\t%zu\n", unused);
    std::printf("peak\t%ld\t%zu\n", peakResidentKb(), peakNewBytes());
    std::fflush(stdout);
    return 0;
}

void treatmentRows(const Options& o, const std::vector<std::string>& runs) {
    std::map<std::string, std::vector<double>> maxMs, ratio, wholeRatio;
    std::vector<std::string> order;
    std::vector<double> peakMb, heapMb;
    size_t unused = 0;
    std::string screens;
    for (const std::string& out : runs) {
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            std::string x;
            while (std::getline(fields, x, '\t')) {
                f.push_back(x);
            }
            if (f.size() == 5 && f[0] == "change") {
                if (!maxMs.count(f[1])) {
                    order.push_back(f[1]);
                }
                maxMs[f[1]].push_back(std::stod(f[2]));
                ratio[f[1]].push_back(std::stod(f[3]));
                wholeRatio[f[1]].push_back(std::stod(f[4]));
            } else if (f.size() == 3 && f[0] == "peak") {
                peakMb.push_back(std::stod(f[1]) / 1024);
                heapMb.push_back(std::stod(f[2]) / (1 << 20));
            } else if (f.size() == 2 && f[0] == "unused") {
                unused = std::max<size_t>(unused, std::stoul(f[1]));
            } else if (f.size() == 3 && f[0] == "screens") {
                screens = f[1] + " in " + f[2] + " game s";
            }
        }
    }
    (void)o;
    note("whole treatment (" + std::to_string(runs.size()) + " cold runs): " + screens);
    for (const std::string& label : order) {
        const Stats m = stats(maxMs[label]), r = stats(ratio[label]);
        const Stats w = stats(wholeRatio[label]);
        row("screen change " + label +
                ": slowest frame, and the worst frame / its screen's median in the change",
            show(m) + " ms, " + show(r) + "x (slowest / the whole change's median: " + show(w) +
                "x)",
            "<= 16 ms and <= 1.5x", m.median <= 16 && r.median <= 1.5);
    }
    const Stats peak = stats(peakMb), heap = stats(heapMb);
    row("whole treatment drawn (software GL): peak resident", show(peak, 1) + " MB", "<= 200 MB",
        peak.median <= 200);
    row("whole treatment drawn: peak game heap (operator new)", show(heap, 1) + " MB", "<= 40 MB",
        heap.median <= 40);
    row("pictures held that no running screen uses or plans, after each change",
        std::to_string(unused), "0", unused == 0);
}

}  // namespace bench
