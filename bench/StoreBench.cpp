// A store write against the same upsert done with raw sqlite3_exec on the same kind
// of file (WAL, synchronous NORMAL), in alternating blocks; p95 of each. Then what a
// write and a flush in a frame of play cost the game thread, beside a durable
// checkpoint done in place on a raw connection and the write after it (which begins
// the journal's next round and syncs its header).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/Measure.h"
#include "bench/Sections.h"
#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"

namespace bench {

namespace {

// Frames of play that each write a value and flush, a frame time apart, alternating
// with frames that do the write and then a full checkpoint with full syncing in place.
void flushInPlay(const Options& o, mx::Store& store, sqlite3* db) {
    const int frames = o.quick ? 10 : 30;
    std::vector<double> flushP95, flushMax, writeP95, rawWriteP95, inPlaceP95;
    int value = 0;
    for (int r = 0; r < (o.quick ? 1 : o.repeats); ++r) {
        std::vector<double> flushes, writes, rawWrites, inPlace;
        for (int i = 0; i < frames; ++i) {
            double t0 = nowSeconds();
            store.setInt("characerSelect", ++value);
            double t1 = nowSeconds();
            store.flush();
            flushes.push_back((nowSeconds() - t1) * 1e3);
            writes.push_back((t1 - t0) * 1e3);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));

            const std::string sql =
                "INSERT INTO settings (key, type, value) VALUES "
                "('characerSelect', 1, '" +
                std::to_string(++value) +
                "') ON CONFLICT (key) DO UPDATE SET value = excluded.value";
            t0 = nowSeconds();
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            rawWrites.push_back((nowSeconds() - t0) * 1e3);
            t0 = nowSeconds();
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            inPlace.push_back((nowSeconds() - t0) * 1e3);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        flushP95.push_back(percentile(flushes, 0.95));
        flushMax.push_back(*std::max_element(flushes.begin(), flushes.end()));
        writeP95.push_back(percentile(writes, 0.95));
        rawWriteP95.push_back(percentile(rawWrites, 0.95));
        inPlaceP95.push_back(percentile(inPlace, 0.95));
    }
    store.waitForFlush();
    const Stats p95 = stats(flushP95);
    row("store flush in a frame of play, game thread: p95 (slowest)",
        show(p95, 3) + " ms (" + show(stats(flushMax), 3) + " ms), the write before it " +
            fixed(stats(writeP95).median, 3) + " ms; done in place: the checkpoint " +
            fixed(stats(inPlaceP95).median, 3) + " ms, the write after it " +
            fixed(stats(rawWriteP95).median, 3) + " ms",
        "<= 0.1 ms", p95.median <= 0.1);
}

}  // namespace

int storeSection(const Options& o) {
    const std::string dir = std::filesystem::temp_directory_path() / "molarix-bench-store";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    mx::EventSink events;
    mx::Log log(events);
    log.setQuiet(true);
    mx::Store store(log, events);
    store.open(dir + "/settings.sqlite");

    sqlite3* db = nullptr;
    sqlite3_open((dir + "/raw.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, "
                 "type INTEGER NOT NULL, value TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);

    const int block = o.quick ? 100 : 500;
    std::vector<double> ratios, storeP95, rawP95;
    int value = 0;
    for (int r = 0; r < (o.quick ? 2 : 2 * o.repeats); ++r) {
        std::vector<double> a, b;
        for (int i = 0; i < block; ++i) {
            const double t0 = nowSeconds();
            store.setInt("patient" + std::to_string(i % 8), ++value);
            a.push_back((nowSeconds() - t0) * 1e6);
        }
        for (int i = 0; i < block; ++i) {
            const std::string sql =
                "INSERT INTO settings (key, type, value) VALUES ('patient" + std::to_string(i % 8) +
                "', 1, '" + std::to_string(++value) +
                "') ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
            const double t0 = nowSeconds();
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            b.push_back((nowSeconds() - t0) * 1e6);
        }
        storeP95.push_back(percentile(a, 0.95));
        rawP95.push_back(percentile(b, 0.95));
        ratios.push_back(storeP95.back() / rawP95.back());
    }
    const Stats s = stats(ratios);
    row("store write p95, store / raw sqlite3_exec",
        show(s) + "x (store " + fixed(stats(storeP95).median, 1) + " us, raw " +
            fixed(stats(rawP95).median, 1) + " us)",
        "<= 1.0x", s.median <= 1.0);
    flushInPlay(o, store, db);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace bench
