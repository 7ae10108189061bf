// The store against power cuts: the store runs on a file system that loses every
// write not yet synced when the power goes. At a random moment of a session of
// writes and flushes the power is cut; after the restart the file must pass the
// integrity check and hold every write that a flush had confirmed.
// MOLARIX_POWER_CUTS sets how many cuts (and MOLARIX_POWER_CUT_SEED the seed).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"
#include "tests/support/TestVfs.h"

namespace mx {
namespace {

using testing::PowerCutDisk;

constexpr const char* kPath = "/powercut/settings.sqlite";
const char* const kKeys[] = {"stage1", "stage2", "sound", "name", "visits", "done", "pick", "note"};

int64_t envNumber(const char* name, int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

std::string describe(const StoreValue& v) {
    return std::to_string(int(v.type)) + ":" + v.text;
}

// What the store must hold after a cut: per key, the value a flush confirmed (if any)
// or any value written after that flush.
struct Expected {
    std::map<std::string, std::string> flushed;
    std::map<std::string, std::set<std::string>> later;
    std::map<std::string, std::string> current;

    void wrote(const std::string& key, const StoreValue& v) {
        current[key] = describe(v);
        later[key].insert(describe(v));
    }
    void flushDone() {
        flushed = current;
        later.clear();
    }
};

class Session {
  public:
    Session(std::mt19937_64& rng, Expected& expected) : rng_(rng), expected_(expected) {
        log_.setQuiet(true);
    }

    // Writes and flushes at random; stops early once the power is gone.
    void run(Store& store, PowerCutDisk& disk, int steps) {
        for (int i = 0; i < steps && !disk.isCut(); ++i) {
            const std::string key = kKeys[rng_() % std::size(kKeys)];
            StoreValue v;
            switch (rng_() % 3) {
                case 0:
                    v = {StoreType::Bool, rng_() % 2 ? "true" : "false"};
                    store.setBool(key, v.text == "true");
                    break;
                case 1:
                    v = {StoreType::Int, std::to_string(int(rng_() % 2000) - 1000)};
                    store.setInt(key, std::stoi(v.text));
                    break;
                default:
                    // Up to a few pages long, so that a write spans pages.
                    v = {StoreType::String, std::string(rng_() % 9000, char('a' + rng_() % 26))};
                    store.setString(key, v.text);
                    break;
            }
            if (disk.isCut()) {
                break;  // the write was not confirmed
            }
            expected_.wrote(key, v);
            if (rng_() % 8 == 0) {
                store.flush();
                if (!disk.isCut()) {
                    expected_.flushDone();
                }
            }
        }
    }

    Log& log() { return log_; }
    EventSink& sink() { return sink_; }

  private:
    std::mt19937_64& rng_;
    Expected& expected_;
    EventSink sink_;
    Log log_{sink_};
};

std::string integrityCheck() {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(kPath, &db, SQLITE_OPEN_READONLY, PowerCutDisk::kName) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &result, nullptr);
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return result;
}

TEST(StorePowerCutTest, EveryFlushedWriteSurvivesAPowerCutAtAnyMoment) {
    const int64_t cuts = envNumber("MOLARIX_POWER_CUTS", 1000);
    const uint64_t seed = uint64_t(envNumber("MOLARIX_POWER_CUT_SEED", 20261224));
    PowerCutDisk& disk = PowerCutDisk::install();
    std::mt19937_64 rng(seed);
    int64_t checkedKeys = 0;
    for (int64_t cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut) + " of seed " + std::to_string(seed));
        disk.wipe();
        Expected expected;
        Session session(rng, expected);
        {
            // A first session, closed cleanly after a flush.
            Store store(session.log(), session.sink());
            ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
            session.run(store, disk, 30);
            store.flush();
            expected.flushDone();
        }
        const int64_t before = disk.operations();
        {
            // The second session loses its power somewhere in its writes.
            Store store(session.log(), session.sink());
            disk.cutAfter(int64_t(rng() % 400));
            if (store.open(kPath, PowerCutDisk::kName)) {
                session.run(store, disk, 60);
            }
            if (!disk.isCut()) {
                disk.powerCut();
            }
        }
        ASSERT_GT(disk.operations(), before);
        disk.restart();
        ASSERT_EQ(integrityCheck(), "ok");
        Store store(session.log(), session.sink());
        ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
        ASSERT_TRUE(store.isOpen());
        ASSERT_EQ(store.movedAsideTo(), "");
        for (const char* key : kKeys) {
            SCOPED_TRACE(key);
            auto found = store.all().find(key);
            auto flushed = expected.flushed.find(key);
            const std::set<std::string>& later = expected.later[key];
            if (found == store.all().end()) {
                EXPECT_EQ(flushed, expected.flushed.end()) << "a flushed write is lost";
                continue;
            }
            const std::string got = describe(found->second);
            EXPECT_TRUE((flushed != expected.flushed.end() && flushed->second == got) ||
                        later.count(got))
                << "a value nobody wrote, or one older than the last flush";
            ++checkedKeys;
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    if (::testing::Test::HasFailure()) {
        return;
    }
    std::printf("power cuts: %lld, seed %llu, keys checked: %lld, flushed writes lost: 0\n",
                static_cast<long long>(cuts), static_cast<unsigned long long>(seed),
                static_cast<long long>(checkedKeys));
}

}  // namespace
}  // namespace mx
