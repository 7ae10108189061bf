// SQLite file systems for tests of the store.
//
// "readonly-test": the real files, but the database file is opened read-only, the
// way SQLite opens a file it may not write (works as root too).
//
// "powercut-test": files kept in memory that model a disk with a write cache: a
// write reaches the "platter" only when its file is synced. powerCut() throws away
// everything not yet synced, as a power cut does, and fails every later call until
// restart(); SQLite's own crash tests work this way. Its locks are SQLite's locking
// protocol between the connections of this process, which may be on several threads.
#pragma once

#include <cstdint>
#include <string>

namespace mx::testing {

const char* registerReadOnlyVfs();

class PowerCutDisk {
  public:
    // Registers the file system (once) and gives the disk, empty.
    static PowerCutDisk& install();
    static constexpr const char* kName = "powercut-test";

    // Cuts the power once `writesLeft` more writes or syncs have been asked for
    // (negative: never).
    void cutAfter(int64_t writesLeft);
    void powerCut();
    bool isCut() const;
    // Power back: the disk holds what was synced; calls work again.
    void restart();
    // Forgets every file.
    void wipe();
    // Writes and syncs asked for since the last wipe().
    int64_t operations() const;
    // Syncs asked for on the calling thread, ever.
    int64_t syncsOnThisThread() const;

    // From now on a sync asked for on another thread waits until releaseSyncs().
    void holdOtherThreadsSyncs();
    // Waits until another thread's sync is being held.
    void awaitHeldSync();
    // Lets held syncs go on. False when one was held so long (30 s) that it was let
    // go by itself: the caller was waiting for it instead of going on.
    bool releaseSyncs();
};

}  // namespace mx::testing
