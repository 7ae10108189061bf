// What the benchmarks share: statistics of repeated measurements, the table's rows,
// the process's memory, and counts of heap allocations (every operator new of the
// game and engine; every malloc of the process, the GL driver's included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Stats {
    double median = 0, lo = 0, hi = 0;  // the spread is the lowest and highest value
    size_t count = 0;
};
Stats stats(std::vector<double> values);
double percentile(std::vector<double> values, double p);

// "4.20 (3.90..4.70)" with `digits` decimals.
std::string show(const Stats& s, int digits = 2);
std::string fixed(double v, int digits = 2);

// One line of the table; `pass` is false when the budget is not met.
void row(const std::string& figure, const std::string& measured, const std::string& budget,
         bool pass);
// The rows this process printed, and those that failed.
int rowsPrinted();
int rowsFailed();
// A line under the table that is no figure of its own.
void note(const std::string& text);

double nowSeconds();  // a monotonic clock
long residentKb();
long peakResidentKb();

// Heap allocation counts since the process started.
uint64_t newCalls();     // operator new
uint64_t mallocCalls();  // malloc, calloc and realloc, whoever calls them
// Bytes held through operator new now and at the most since resetPeakNewBytes().
size_t liveNewBytes();
size_t peakNewBytes();
void resetPeakNewBytes();

// The folder the benchmark programs are in, and the built content folder.
std::string binDir();
std::string contentDir();

}  // namespace bench
