// A store write against the same upsert done with raw sqlite3_exec on the same kind
// of file (WAL, synchronous NORMAL), in alternating blocks; p95 of each.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bench/Measure.h"
#include "bench/Sections.h"
#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"

namespace bench {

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
    sqlite3_close(db);
    const Stats s = stats(ratios);
    row("store write p95, store / raw sqlite3_exec",
        show(s) + "x (store " + fixed(stats(storeP95).median, 1) + " us, raw " +
            fixed(stats(rawP95).median, 1) + " us)",
        "<= 1.0x", s.median <= 1.0);
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace bench
