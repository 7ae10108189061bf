#include "engine/services/StoreFlusher.h"

#include <cstdio>

#include <sqlite3.h>

#include <utility>

namespace mx {

std::string checkpointDurably(sqlite3* db) {
    // A passive checkpoint takes no lock that the store's writes need, so the game's
    // commits go on while it syncs. It syncs the journal before copying any of it and
    // the database file once all of it is copied.
    int frames = 0;
    int copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (rc != SQLITE_OK) {
        return sqlite3_errmsg(db);
    }
    if (copied < frames) {
        // Another reader of the file holds back part of the journal.
        return "the journal could be copied only in part (" + std::to_string(copied) + " of " +
               std::to_string(frames) + " pages)";
    }
    return {};
}

namespace {

// After a checkpoint that copied the whole journal the next commit starts the journal
// over and syncs its new header. Committing page 1 unchanged here does that on this
// thread instead; the value written back is the one read in the same transaction.
void startNextJournalRound(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return;
    }
    int version = 0;
    sqlite3_stmt* read = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
              sqlite3_step(read) == SQLITE_ROW;
    if (ok) {
        version = sqlite3_column_int(read, 0);
    }
    sqlite3_finalize(read);
    char write[48];  // no allocation: a flush may finish while the game rests
    std::snprintf(write, sizeof write, "PRAGMA user_version = %d", version);
    ok = ok && sqlite3_exec(db, write, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

StoreFlusher::StoreFlusher(std::string path, std::string vfs)
    : path_(std::move(path)), vfs_(std::move(vfs)) {
}

StoreFlusher::~StoreFlusher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
    sqlite3_close(db_);
}

void StoreFlusher::request() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++requested_;
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_one();
}

void StoreFlusher::ended(uint64_t target, std::string error) {
    done_ = target;
    failed_ = !error.empty();
    if (failed_) {
        error_ = std::move(error);
        hasError_.store(true, std::memory_order_release);
    }
    ended_.notify_all();
}

bool StoreFlusher::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = requested_;
    ended_.wait(lock, [&] { return done_ >= target; });
    return !failed_;
}

std::string StoreFlusher::takeError() {
    if (!hasError_.load(std::memory_order_acquire)) {
        return {};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    hasError_.store(false, std::memory_order_relaxed);
    return std::exchange(error_, std::string());
}

bool StoreFlusher::lastFailed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void StoreFlusher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Whatever was asked for before the store closes is still done.
        wake_.wait(lock, [&] { return stopping_ || done_ < requested_; });
        if (done_ == requested_) {
            break;
        }
        const uint64_t target = requested_;
        lock.unlock();
        std::string error = flushOnce();
        lock.lock();
        ended(target, std::move(error));
    }
}

std::string StoreFlusher::flushOnce() {
    if (!db_) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE,
                                 vfs_.empty() ? nullptr : vfs_.c_str());
        if (rc != SQLITE_OK) {
            std::string error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            return error;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);
        // A checkpoint syncs the same at NORMAL as at FULL; FULL would only add a sync
        // to this connection's own small commit.
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    std::string error = checkpointDurably(db_);
    // Skipped while the game is committing: its commit then begins the round.
    if (error.empty() && commits_.try_lock()) {
        startNextJournalRound(db_);
        commits_.unlock();
    }
    return error;
}

}  // namespace mx
