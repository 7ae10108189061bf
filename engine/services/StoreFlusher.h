// StoreFlusher: makes the store's committed writes durable against power loss without
// the game thread waiting for the disk. A worker thread with its own connection to the
// database checkpoints the journal (the journal is synced before it is copied, the
// database file after), then starts the journal's next round itself, so that the game
// thread's next commit does not have to sync the journal's new header either.
//
// Where threads cannot be had (the browser build) the same checkpoint runs on the
// store's own connection when it is asked for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace mx {

// Checkpoints every frame of the journal into the database file with syncing. Empty on
// success, otherwise why not.
std::string checkpointDurably(sqlite3* db);

class StoreFlusher {
  public:
    // Whether flushes can run on a worker in this build.
    static constexpr bool kOnWorker =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        false;
#else
        true;
#endif

    // The database file and the SQLite VFS that the store opened it with (empty: the
    // default one). The worker starts with the first request.
    StoreFlusher(std::string path, std::string vfs);
    // Finishes the flush asked for last, then closes the worker's connection.
    ~StoreFlusher();
    StoreFlusher(const StoreFlusher&) = delete;
    StoreFlusher& operator=(const StoreFlusher&) = delete;

    // Asks for everything committed so far to be made durable; returns at once.
    void request();
    // Waits until every flush asked for so far has ended. True when the last one made
    // the writes durable (or none was asked for).
    bool wait();
    // The error of a flush that failed since the last call, to be logged by the caller
    // on its own thread; empty when there is none.
    std::string takeError();
    // True while the last flush that ended failed: what it should have made durable
    // still has to be.
    bool lastFailed() const;
    // Held by the store around each of its commits. The worker starts the journal's
    // next round only when it can take this at once, and a commit waits here, without
    // SQLite's sleeps, for a round that has begun.
    std::mutex& commitLock() {
        return commits_;
    }

  private:
    void run();
    // On the worker: one flush, with its connection opened first if need be.
    std::string flushOnce();
    // With the lock held: the flushes asked for up to `target` have ended.
    void ended(uint64_t target, std::string error);

    const std::string path_;
    const std::string vfs_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    uint64_t requested_ = 0;  // flushes asked for
    uint64_t done_ = 0;       // of those, the ones that have ended
    bool failed_ = false;     // the last one that ended failed
    bool stopping_ = false;
    std::string error_;
    std::atomic<bool> hasError_{false};  // error_ is not empty: read without the lock
    std::mutex commits_;
    sqlite3* db_ = nullptr;  // the worker's own connection
    std::thread worker_;
};

}  // namespace mx
