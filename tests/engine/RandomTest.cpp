// The random source: a seed gives a repeatable sequence; no seed, the system's.
#include "engine/services/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace mx {
namespace {

std::vector<uint32_t> draw(Random& r, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(r.next());
    }
    return out;
}

TEST(RandomTest, ASeedGivesARepeatableWellSpreadSequence) {
    Random a(42);
    Random b(42);
    Random c(43);
    auto first = draw(a, 1000);
    EXPECT_EQ(first, draw(b, 1000));
    EXPECT_NE(first, draw(c, 1000));
    EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 990u);
    // Small ranges (the game's use: next() % n) get every value.
    std::set<uint32_t> mod6;
    for (uint32_t v : first) {
        mod6.insert(v % 6);
    }
    EXPECT_EQ(mod6.size(), 6u);

    a.reseed(42);
    EXPECT_EQ(draw(a, 1000), first);
    EXPECT_TRUE(a.isSeeded());
    a.reseed(std::nullopt);
    EXPECT_FALSE(a.isSeeded());
    EXPECT_NE(draw(a, 8), std::vector<uint32_t>(first.begin(), first.begin() + 8));
}

}  // namespace
}  // namespace mx
