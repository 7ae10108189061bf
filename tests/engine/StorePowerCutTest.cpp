// The store against power cuts: the store runs on a file system that loses every
// write not yet synced when the power goes. At a random moment of a session of
// writes and flushes the power is cut; after the restart the file must pass the
// integrity check and hold every write that a completed flush covered, and nothing
// but what the writes in their order left.
// MOLARIX_POWER_CUTS sets how many cuts (and MOLARIX_POWER_CUT_SEED the seed).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Every write of the run in order, and how many of them the flushes confirmed. After a
// cut the store must hold what some run of the writes from the first on left, at
// least up to the last confirmed one: a commit is whole or absent, and SQLite commits
// in order, so any other mix is a corrupt or half-lost store.
struct Expected {
    std::vector<std::pair<std::string, std::string>> writes;
    size_t asked = 0;      // writes that the last flush asked for covers
    size_t confirmed = 0;  // writes that a completed flush made durable

    void wrote(const std::string& key, const StoreValue& v) {
        writes.emplace_back(key, describe(v));
    }
    void flushAsked() { asked = writes.size(); }
    void flushDone() { confirmed = asked; }

    // The shortest run that `held` is the state after, or -1.
    int64_t runThatLeft(const std::map<std::string, std::string>& held) const {
        std::map<std::string, std::string> state;
        for (size_t n = 0; n <= writes.size(); ++n) {
            if (n > 0) {
                state[writes[n - 1].first] = writes[n - 1].second;
            }
            if (n >= confirmed && state == held) {
                return int64_t(n);
            }
        }
        return -1;
    }
};

class Session {
  public:
    Session(std::mt19937_64& rng, Expected& expected) : rng_(rng), expected_(expected) {
        log_.setQuiet(true);
    }

    // Writes, asks for flushes and now and then waits for one, at random; stops early
    // once the power is gone.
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
            // Kept even when the power went during it: its commit may have reached the
            // journal, and a flush on the worker may have synced it before the cut.
            expected_.wrote(key, v);
            if (disk.isCut()) {
                break;
            }
            if (rng_() % 6 == 0) {
                store.flush();
                expected_.flushAsked();
            }
            if (rng_() % 10 == 0 && store.waitForFlush() && !disk.isCut()) {
                expected_.flushDone();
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

std::map<std::string, std::string> held(const Store& store) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : store.all()) {
        out[key] = describe(value);
    }
    return out;
}

// Flushes are asked for in play and synced by the store's worker, while the game goes
// on writing: the cut falls before, during or after them.
TEST(StorePowerCutTest, EveryFlushedWriteSurvivesAPowerCutAtAnyMoment) {
    const int64_t cuts = envNumber("MOLARIX_POWER_CUTS", 1000);
    const uint64_t seed = uint64_t(envNumber("MOLARIX_POWER_CUT_SEED", 20261224));
    PowerCutDisk& disk = PowerCutDisk::install();
    std::mt19937_64 rng(seed);
    int64_t keptAfterLastFlush = 0;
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
            expected.flushAsked();
            ASSERT_TRUE(store.waitForFlush());
            expected.flushDone();
        }
        const int64_t before = disk.operations();
        {
            // The second session loses its power somewhere in its writes and flushes.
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
        const int64_t run = expected.runThatLeft(held(store));
        ASSERT_GE(run, 0) << "the store holds what no run of the writes in order left that "
                          << "keeps the " << expected.confirmed << " flushed ones (of "
                          << expected.writes.size() << ")";
        keptAfterLastFlush += run - int64_t(expected.confirmed);
    }
    std::printf(
        "power cuts: %lld, seed %llu, flushed writes lost: 0, writes kept beyond "
        "the last completed flush: %lld\n",
        static_cast<long long>(cuts), static_cast<unsigned long long>(seed),
        static_cast<long long>(keptAfterLastFlush));
}

// The warnings a log has given.
struct LogLines {
    EventSink sink;
    Log log{sink};
    std::vector<std::string> lines;

    LogLines() {
        log.setQuiet(true);
        sink.setListener([this](const Event& e) {
            if (e.type == "log") {
                lines.push_back(*e.field("text"));
            }
        });
    }
};

// A flush asked for in play hands the disk to the store's worker: the game thread
// neither syncs nor waits, not even while the worker's sync is held up, and writes on
// meanwhile. Once the flush is complete its writes survive a cut.
TEST(StorePowerCutTest, AFlushInPlayReturnsWithoutWaitingForTheDisk) {
    PowerCutDisk& disk = PowerCutDisk::install();
    LogLines out;
    {
        Store store(out.log, out.sink);
        ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
        store.setInt("stage", 1);
        store.flush();
        ASSERT_TRUE(store.waitForFlush());
        const int64_t gameSyncs = disk.syncsOnThisThread();

        disk.holdOtherThreadsSyncs();
        store.setInt("stage", 2);
        store.flush();
        disk.awaitHeldSync();
        store.setString("name", "Kim");
        store.setInt("stage", 3);
        store.flush();
        EXPECT_TRUE(disk.releaseSyncs()) << "a flush or a write waited for the worker's sync";
        ASSERT_TRUE(store.waitForFlush());
        store.setBool("sound", false);
        EXPECT_EQ(disk.syncsOnThisThread(), gameSyncs) << "the game thread synced";
        disk.powerCut();
    }
    disk.restart();
    ASSERT_EQ(integrityCheck(), "ok");
    EXPECT_TRUE(out.lines.empty()) << out.lines.front();
    Store store(out.log, out.sink);
    ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
    EXPECT_EQ(store.getInt("stage"), 3);
    EXPECT_EQ(store.getString("name"), "Kim");
}

// The power goes while the worker is still syncing a flush asked for in play: the
// store comes back whole, with the value before the flush or the one it was for.
TEST(StorePowerCutTest, ACutBeforeTheFlushCompletesLeavesTheOldOrTheNewValue) {
    PowerCutDisk& disk = PowerCutDisk::install();
    LogLines out;
    {
        Store store(out.log, out.sink);
        ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
        store.setString("name", "Ada");
        store.flush();
        ASSERT_TRUE(store.waitForFlush());
        disk.holdOtherThreadsSyncs();
        store.setString("name", "Bea");
        store.flush();
        disk.awaitHeldSync();
        disk.powerCut();
        EXPECT_TRUE(disk.releaseSyncs());
        EXPECT_FALSE(store.waitForFlush());
    }
    disk.restart();
    ASSERT_EQ(integrityCheck(), "ok");
    Store store(out.log, out.sink);
    ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
    EXPECT_EQ(store.movedAsideTo(), "");
    const std::string name = store.getString("name");
    EXPECT_TRUE(name == "Ada" || name == "Bea") << name;
}

// A flush that fails on the worker is logged on the game thread and reported to
// whoever waits for it; the store goes on in memory.
TEST(StorePowerCutTest, AFailedFlushIsLoggedAndReported) {
    PowerCutDisk& disk = PowerCutDisk::install();
    LogLines out;
    Store store(out.log, out.sink);
    ASSERT_TRUE(store.open(kPath, PowerCutDisk::kName));
    store.setInt("stage", 4);
    disk.powerCut();
    store.flush();
    EXPECT_FALSE(store.waitForFlush());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].rfind("[store] flush failed: ", 0), 0u) << out.lines[0];
    EXPECT_EQ(store.getInt("stage"), 4);
    disk.restart();
}

}  // namespace
}  // namespace mx
