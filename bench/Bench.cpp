// molarix_bench: every benchmark of the game, one table. Each section runs in a
// process of its own (a cold cache, its own peak memory); ratios are measured side by
// side within one process, repeated, and shown as median (lowest..highest).
//
//   molarix_bench [--quick] [--repeats N] [--section NAME]
//   molarix_bench --record-plan   (prints the picture plan; see scripts/picture-plan.sh)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/Measure.h"
#include "bench/Sections.h"

namespace {

using bench::Options;

// `name` is matched against --section and is also what the parent passes to the child; the value
// `run` returns becomes the child's exit status.
struct Section {
    const char* name;
    int (*run)(const Options&);
};

// The order here is the order of the rows in the table. "startup" and "idle" are absent because
// main handles them by name, in the parent itself.
const Section kSections[] = {
    {"treatment", bench::treatmentSection}, {"alloc", bench::allocSection},
    {"memory", bench::memorySection},       {"draw", bench::drawSection},
    {"headless", bench::headlessSection},   {"store", bench::storeSection},
};

// Runs this program again for one section and returns what it printed.
std::string runChild(const std::string& self, const char* section, const Options& o) {
    std::string cmd = self + " --section " + section + " --repeats " + std::to_string(o.repeats) +
                      (o.quick ? " --quick" : "") + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // A read may end in the middle of a line, so the pieces are joined raw and split into
        // lines later, in forward().
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
            out.append(buf, n);
        }
        // A child that crashes or returns non-zero still leaves a row. It has the shape of row()'s
        // output, "| section draw | ended with a failure | | FAIL |", so forward() counts it as a
        // failure.
        if (pclose(p) != 0) {
            out += std::string("| section ") + section + " | ended with a failure | | FAIL |\n";
        }
    }
    return out;
}

// Prints a child's lines and counts its rows and failures.
void forward(const std::string& out, int& rows, int& fails) {
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        // A last line without a newline is still counted.
        if (end == std::string::npos) {
            end = out.size();
        }
        const std::string line = out.substr(start, end - start);
        // Figures start with "| "; lines from note() start with "note: " and are passed on without
        // counting. Children never print the table's header, so it can't be mistaken for a figure.
        if (line.rfind("| ", 0) == 0) {
            ++rows;
            // The length test keeps size() - 6 from wrapping round on a short line.
            fails += line.size() >= 6 && line.compare(line.size() - 6, 6, "FAIL |") == 0;
        }
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The 0 keeps a driver already chosen in the environment; children inherit the result.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Options o;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            o.quick = true;
            o.repeats = 2;
        } else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and max makes that 1, so there is at least
            // one repeat.
            o.repeats = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--section") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--record-plan")) {
            // Starts at once with the options read so far, so --quick counts only when it comes
            // before this one.
            return bench::recordPlan(o);
        } else {
            std::fprintf(stderr, "usage: molarix_bench [--quick] [--repeats N] [--section NAME]\n");
            return 2;
        }
    }
    if (only) {
        if (!std::strcmp(only, "startup") || !std::strcmp(only, "idle")) {
            (!std::strcmp(only, "startup") ? bench::startupRows : bench::idleRows)(o);
            return bench::rowsFailed() == 0 ? 0 : 1;
        }
        for (const Section& s : kSections) {
            if (!std::strcmp(s.name, only)) {
                return s.run(o);
            }
        }
        std::fprintf(stderr, "molarix_bench: no section %s\n", only);
        return 2;
    }

    const std::string self = bench::binDir() + "/molarix_bench";
    std::printf(
        "Molarix benchmarks: %u cores, SDL's GL renderer on the offscreen video driver, "
        "%d repeats; figures are median (lowest..highest)\n\n",
        std::thread::hardware_concurrency(), o.repeats);
    std::printf("| figure | measured | budget | result |\n|---|---|---|---|\n");
    std::fflush(stdout);
    int rows = 0, fails = 0;
    std::vector<std::string> runs;
    const int treatments = o.quick ? 1 : 3;
    for (int r = 0; r < treatments; ++r) {
        // Treatment output is collected instead of forwarded, since treatmentRows() makes its rows
        // from all the runs together.
        runs.push_back(runChild(self, "treatment", o));
    }
    bench::treatmentRows(o, runs);
    bench::startupRows(o);
    bench::idleRows(o);
    // These counters hold the rows printed by this process; children's rows are added by forward()
    // below.
    rows += bench::rowsPrinted();
    fails += bench::rowsFailed();
    for (const Section& s : kSections) {
        if (std::strcmp(s.name, "treatment") != 0) {
            forward(runChild(self, s.name, o), rows, fails);
        }
    }
    std::printf("\n%d figures, %d passed, %d failed\n", rows, rows - fails, fails);
    return fails == 0 ? 0 : 1;
}
