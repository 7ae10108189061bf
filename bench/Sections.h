// The benchmark sections. Each runs in a process of its own (a cold cache, its own
// peak memory) and prints its rows of the table, or, for the parts the parent
// repeats and sums up, lines of raw figures.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Options {
    int repeats = 5;
    bool quick = false;  // shorter runs, for a smoke test
};

int drawSection(const Options& o);       // drawing against a raw SDL loop
int headlessSection(const Options& o);   // per node per frame; autoplay speed
int storeSection(const Options& o);      // a store write against raw SQLite
int allocSection(const Options& o);      // allocations per frame at rest
int memorySection(const Options& o);     // flat memory
int treatmentSection(const Options& o);  // raw: one whole treatment drawn, frame by frame

// Not a benchmark: prints the picture plan the bot's whole treatments record.
int recordPlan(const Options& o);

// Run by the parent: they start programs of their own.
void treatmentRows(const Options& o, const std::vector<std::string>& runs);
void startupRows(const Options& o);
void idleRows(const Options& o);

}  // namespace bench
