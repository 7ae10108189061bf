/*
 * Replaces the process's malloc family and operator new and delete with versions that count, then
 * pass the work to glibc. The counts sit in atomics, since any thread may allocate, and the
 * benchmarks read them before and after a stretch of work and take the difference. The rest turns
 * repeated measurements into a median with its spread, prints the table's rows while counting
 * failures, and reads the clock and the process's memory from the system.
 */
#include "bench/Measure.h"

#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

extern "C" {
// glibc's own entry points. The replacements below must call these, as calling malloc from malloc
// would never end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<uint64_t> gNew{0};
std::atomic<uint64_t> gMalloc{0};
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

std::atomic<bool> gTrap{false};
void* counted(size_t size) {
    if (gTrap.load()) {
        // Lowered while the stack is printed, so that an allocation made by the printing can't
        // trap again.
        gTrap = false;
        void* frames[40];
        int n = backtrace(frames, 40);
        backtrace_symbols_fd(frames, n, 2);
        write(2, "----\n", 5);
        gTrap = true;
    }
    // Zero bytes become one, because malloc(0) may return null and that would look like a failure
    // here. Going straight to glibc keeps operator new out of the malloc count.
    void* p = __libc_malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    gNew.fetch_add(1, std::memory_order_relaxed);
    // fetch_add returns the value before the addition, so the block is added once more: 1000 live
    // bytes and a block of 24 give 1024. The usable size is taken because uncounted() can read the
    // same number back from the pointer.
    const size_t live =
        gLive.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    size_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads `peak`, so the loop ends once this value is stored or another
    // thread has stored a higher one.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p) {
        // The size has to be read before the block is freed.
        gLive.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
        __libc_free(p);
    }
}

}  // namespace

// Every allocation of the process passes here, so that the benchmarks can count them.
extern "C" {
void* malloc(size_t size) {
    gMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    gMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    gMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
}

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

namespace bench {

Stats stats(std::vector<double> v) {
    Stats s;
    s.count = v.size();
    if (v.empty()) {
        return s;
    }
    std::sort(v.begin(), v.end());
    s.lo = v.front();
    s.hi = v.back();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    // `p` is a fraction from 0 to 1, rounded to the nearest position: 0.95 of ten values is 9.05,
    // so index 9, the highest.
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string show(const Stats& s, int digits) {
    return fixed(s.median, digits) + " (" + fixed(s.lo, digits) + ".." + fixed(s.hi, digits) + ")";
}

namespace {
int gRows = 0, gFails = 0;
}  // namespace

int rowsPrinted() {
    return gRows;
}
int rowsFailed() {
    return gFails;
}

void row(const std::string& figure, const std::string& measured, const std::string& budget,
         bool pass) {
    ++gRows;
    gFails += !pass;
    // forward() in Bench.cpp recognises rows by the leading "| " and failures by the closing "FAIL
    // |", so both must change together.
    std::printf("| %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), budget.c_str(),
                pass ? "pass" : "FAIL");
    std::fflush(stdout);
}

void note(const std::string& text) {
    std::printf("note: %s\n", text.c_str());
    std::fflush(stdout);
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            // atol skips the blanks after the colon and stops at the unit.
            return std::atol(line.c_str() + prefix.size());
        }
    }
    return 0;
}
}  // namespace

long residentKb() {
    return statusKb("VmRSS");
}
long peakResidentKb() {
    return statusKb("VmHWM");
}

void trapAllocations(bool on) {
    gTrap = on;
}
uint64_t newCalls() {
    return gNew.load();
}
uint64_t mallocCalls() {
    return gMalloc.load();
}
size_t liveNewBytes() {
    return gLive.load();
}
size_t peakNewBytes() {
    return gPeak.load();
}
void resetPeakNewBytes() {
    // The peak restarts from what is held now, not from zero, so it is never below the live bytes
    // at the reset.
    gPeak.store(gLive.load());
}

std::string binDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string contentDir() {
    return binDir() + "/content";
}

}  // namespace bench
