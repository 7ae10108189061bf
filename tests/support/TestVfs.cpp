/*
 * Provides two SQLite VFSes: one forwards to the default VFS but opens main databases read-only,
 * the other keeps files in memory and can lose power. The in-memory one holds two images per file:
 * writes and truncates change the current image, a sync copies it to the durable one, and a power
 * cut copies the durable one back. SQLite enters through the mem* functions, which share one Disk
 * under diskMutex(), while tests steer the same Disk through PowerCutDisk. A separate gate can
 * park the syncs of other threads; a test closes it, awaits a held sync, then releases.
 */
#include "tests/support/TestVfs.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace mx::testing {

namespace {

// ---- read-only ----

sqlite3_vfs readOnlyVfs;

// Changes the flags of the main database only, so journals and other files open as SQLite asked.
// The call goes on with the base VFS's own pointer, which registerReadOnlyVfs() keeps in pAppData.
int readOnlyOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return base->xOpen(base, name, file, flags, out);
}

// ---- power cut ----

struct MemFile {
    std::vector<uint8_t> current;      // what a reader sees
    std::vector<uint8_t> durable;      // what is on the platter
    // Keyed by the handle's address; an entry appears at level 0 (no lock) when the handle first
    // locks or unlocks, and memClose() removes it.
    std::map<const void*, int> locks;  // each open handle's lock level
};

// The journal's index shared by the connections of one database, with its locks: per
// slot the handle holding it exclusively, or how many hold it shared.
struct Shm {
    std::vector<std::unique_ptr<char[]>> regions;
    const void* exclusive[SQLITE_SHM_NLOCK] = {};
    int shared[SQLITE_SHM_NLOCK] = {};
};

// Calls come from the store's connections on more than one thread: one lock for all.
std::recursive_mutex& diskMutex() {
    static std::recursive_mutex m;
    return m;
}
using DiskLock = std::lock_guard<std::recursive_mutex>;

// Per thread and not reset by wipe() or restart(), so a test compares the count before and after
// the work it measures.
thread_local int64_t threadSyncs = 0;

// Holds syncs asked for on threads other than the one that closed it.
struct SyncGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    std::thread::id owner;
    int waiting = 0;
    bool overrun = false;

    // Returns at once when the gate is open or the caller closed it. Otherwise it reports itself
    // through waiting, which wakes awaitHeldSync(), and blocks until releaseSyncs(). After 30 s it
    // opens the gate itself and sets overrun, which releaseSyncs() later reports as false.
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!closed || std::this_thread::get_id() == owner) {
            return;
        }
        ++waiting;
        changed.notify_all();
        // A bound, so that a fault that makes the closing thread wait for this one
        // fails the test instead of hanging it.
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return !closed; })) {
            overrun = true;
            closed = false;
        }
        --waiting;
    }
};

SyncGate& syncGate() {
    static SyncGate g;
    return g;
}

struct Disk {
    std::map<std::string, std::shared_ptr<MemFile>> files;
    std::map<std::string, std::shared_ptr<Shm>> shms;
    bool cut = false;
    int64_t countdown = -1;
    int64_t operations = 0;
    int tempNames = 0;

    // One write or sync; false once the power is gone.
    bool tick() {
        // Refused operations count too. With countdown 2, two operations pass (2 to 1, 1 to 0) and
        // the third finds 0, cuts the power and fails, as do the later ones until restart() or
        // wipe().
        ++operations;
        if (countdown == 0) {
            powerCut();
        } else if (countdown > 0) {
            --countdown;
        }
        return !cut;
    }
    void powerCut() {
        // Unsynced writes and truncates vanish here. A file that was never synced stays in the map
        // but becomes empty. Deletions are not undone, since memDelete() takes the name out at
        // once.
        for (auto& [name, f] : files) {
            f->current = f->durable;
        }
        cut = true;
        countdown = -1;
    }
};

// Callers hold diskMutex() for as long as they use the result.
Disk& disk() {
    static Disk d;
    return d;
}

// Lives in the memory SQLite allocates per open file, szOsFile bytes long. The base must stay the
// first member, because handle() casts SQLite's pointer straight to this type.
struct Handle {
    sqlite3_file base;
    std::string name;
    std::shared_ptr<MemFile> file;
    std::shared_ptr<Shm> shm;
    uint32_t sharedSlots = 0;     // index slots held shared, one bit each
    uint32_t exclusiveSlots = 0;  // and exclusively
};

Handle* handle(sqlite3_file* f) {
    return reinterpret_cast<Handle*>(f);
}

// Gives back just the slots this handle's bit masks record, so the locks of other connections to
// the same index stay as they are.
void releaseShmLocks(Handle* h) {
    if (!h->shm) {
        return;
    }
    for (int i = 0; i < SQLITE_SHM_NLOCK; ++i) {
        if (h->sharedSlots & (1u << i)) {
            --h->shm->shared[i];
        }
        if (h->exclusiveSlots & (1u << i)) {
            h->shm->exclusive[i] = nullptr;
        }
    }
    h->sharedSlots = h->exclusiveSlots = 0;
}

int memClose(sqlite3_file* f) {
    DiskLock lock(diskMutex());
    Handle* h = handle(f);
    releaseShmLocks(h);
    // The entry must go with the handle: a leftover lock would block other connections, and a
    // later handle at the same address would inherit it.
    h->file->locks.erase(h);
    // Ends the object that memOpen() built with placement new; the memory itself belongs to
    // SQLite.
    h->~Handle();
    return SQLITE_OK;
}

int memRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    DiskLock lock(diskMutex());
    if (disk().cut) {
        return SQLITE_IOERR_READ;
    }
    const auto& bytes = handle(f)->file->current;
    int64_t available = int64_t(bytes.size()) - offset;
    int n = available <= 0 ? 0 : int(available < amount ? available : amount);
    if (n > 0) {
        std::memcpy(out, bytes.data() + offset, size_t(n));
    }
    // SQLite requires the rest of the buffer to be zeroed on a short read. Reading 40 bytes at
    // offset 80 of a 100-byte file copies 20, clears 20 and reports the short read.
    if (n < amount) {
        std::memset(static_cast<char*>(out) + n, 0, size_t(amount - n));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int memWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
    DiskLock lock(diskMutex());
    if (!disk().tick()) {
        return SQLITE_IOERR_WRITE;
    }
    auto& bytes = handle(f)->file->current;
    // A write beyond the end grows the file, and resize fills the gap with zeros. Only the current
    // image changes, so a cut before the next sync loses the write.
    if (bytes.size() < size_t(offset + amount)) {
        bytes.resize(size_t(offset + amount));
    }
    std::memcpy(bytes.data() + offset, in, size_t(amount));
    return SQLITE_OK;
}

int memTruncate(sqlite3_file* f, sqlite3_int64 size) {
    DiskLock lock(diskMutex());
    if (!disk().tick()) {
        return SQLITE_IOERR_TRUNCATE;
    }
    handle(f)->file->current.resize(size_t(size));
    return SQLITE_OK;
}

int memSync(sqlite3_file* f, int) {
    ++threadSyncs;
    // Wait at the gate before taking diskMutex(); a sync held with that lock would block the disk
    // calls of the thread that is meant to release it.
    syncGate().pass();
    DiskLock lock(diskMutex());
    if (!disk().tick()) {
        return SQLITE_IOERR_FSYNC;
    }
    handle(f)->file->durable = handle(f)->file->current;
    return SQLITE_OK;
}

int memFileSize(sqlite3_file* f, sqlite3_int64* size) {
    DiskLock lock(diskMutex());
    if (disk().cut) {
        return SQLITE_IOERR_FSTAT;
    }
    *size = sqlite3_int64(handle(f)->file->current.size());
    return SQLITE_OK;
}

// The file locks of SQLite's locking protocol, between this process's connections.
int memLock(sqlite3_file* f, int level) {
    DiskLock lock(diskMutex());
    Handle* h = handle(f);
    // Levels rise from none through shared, reserved and pending to exclusive, and a request at or
    // below the level already held succeeds without change.
    int& mine = h->file->locks[h];
    if (level <= mine) {
        return SQLITE_OK;
    }
    int othersHighest = SQLITE_LOCK_NONE;
    bool othersShare = false;
    for (const auto& [other, held] : h->file->locks) {
        if (other != h) {
            othersHighest = held > othersHighest ? held : othersHighest;
            othersShare = othersShare || held >= SQLITE_LOCK_SHARED;
        }
    }
    if (level == SQLITE_LOCK_SHARED) {
        if (othersHighest >= SQLITE_LOCK_PENDING) {
            return SQLITE_BUSY;
        }
    } else if (level == SQLITE_LOCK_RESERVED) {
        if (othersHighest >= SQLITE_LOCK_RESERVED) {
            return SQLITE_BUSY;
        }
    } else {
        if (othersHighest >= SQLITE_LOCK_PENDING) {
            return SQLITE_BUSY;
        }
        // If A holds reserved and B shared, A's request for exclusive leaves A pending and returns
        // busy. New readers are then refused, and A's retry succeeds once B has unlocked.
        if (othersShare) {
            mine = SQLITE_LOCK_PENDING;  // no new readers until the others are gone
            return SQLITE_BUSY;
        }
    }
    mine = level;
    return SQLITE_OK;
}

int memUnlock(sqlite3_file* f, int level) {
    DiskLock lock(diskMutex());
    Handle* h = handle(f);
    int& mine = h->file->locks[h];
    // Only ever lowers the level; a request above the current one changes nothing.
    mine = level < mine ? level : mine;
    return SQLITE_OK;
}

int memCheckReservedLock(sqlite3_file* f, int* out) {
    DiskLock lock(diskMutex());
    *out = 0;
    for (const auto& [other, held] : handle(f)->file->locks) {
        *out |= held >= SQLITE_LOCK_RESERVED;
    }
    return SQLITE_OK;
}

int memFileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}

int memSectorSize(sqlite3_file*) {
    return 512;
}

int memDeviceCharacteristics(sqlite3_file*) {
    return 0;  // nothing is atomic, nothing is ordered
}

int memShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    DiskLock lock(diskMutex());
    if (disk().cut) {
        return SQLITE_IOERR_SHMMAP;
    }
    Handle* h = handle(f);
    // The first mapping joins the index stored under the file's name, so connections that open the
    // same name share regions and locks.
    if (!h->shm) {
        auto& shm = disk().shms[h->name];
        if (!shm) {
            shm = std::make_shared<Shm>();
        }
        h->shm = shm;
    }
    auto& regions = h->shm->regions;
    // Fills up to the wanted region with zeroed blocks: region 2 of an empty index allocates
    // three. Each block is its own allocation, so pointers already handed to SQLite stay valid
    // when the vector grows. Without extend, a missing region yields null and still succeeds.
    while (int(regions.size()) <= region) {
        if (!extend) {
            *out = nullptr;
            return SQLITE_OK;
        }
        regions.push_back(std::unique_ptr<char[]>(new char[size_t(size)]()));
    }
    *out = regions[size_t(region)].get();
    return SQLITE_OK;
}

int memShmLock(sqlite3_file* f, int offset, int n, int flags) {
    DiskLock lock(diskMutex());
    Handle* h = handle(f);
    if (!h->shm) {
        return SQLITE_IOERR_SHMLOCK;
    }
    Shm& shm = *h->shm;
    // One bit per slot: offset 3 and n 2 give 3 shifted left by 3, which is 24, the bits of slots
    // 3 and 4.
    const uint32_t mask = ((1u << n) - 1) << offset;
    if (flags & SQLITE_SHM_UNLOCK) {
        for (int i = offset; i < offset + n; ++i) {
            if ((flags & SQLITE_SHM_SHARED) && (h->sharedSlots & (1u << i))) {
                --shm.shared[i];
            }
            if ((flags & SQLITE_SHM_EXCLUSIVE) && (h->exclusiveSlots & (1u << i))) {
                shm.exclusive[i] = nullptr;
            }
        }
        (flags & SQLITE_SHM_SHARED ? h->sharedSlots : h->exclusiveSlots) &= ~mask;
        return SQLITE_OK;
    }
    // Checks the whole range before taking a slot, so a busy answer leaves no lock half taken. The
    // handle's own shared hold is subtracted, so it cannot block itself.
    for (int i = offset; i < offset + n; ++i) {
        const bool otherExclusive = shm.exclusive[i] && shm.exclusive[i] != h;
        const int otherShared = shm.shared[i] - ((h->sharedSlots >> i) & 1);
        if (otherExclusive || ((flags & SQLITE_SHM_EXCLUSIVE) && otherShared > 0)) {
            return SQLITE_BUSY;
        }
    }
    for (int i = offset; i < offset + n; ++i) {
        if (flags & SQLITE_SHM_SHARED) {
            // Adds one only if this handle does not hold the slot yet, keeping the count equal to
            // the number of holding handles.
            shm.shared[i] += !((h->sharedSlots >> i) & 1);
        } else {
            shm.exclusive[i] = h;
        }
    }
    (flags & SQLITE_SHM_SHARED ? h->sharedSlots : h->exclusiveSlots) |= mask;
    return SQLITE_OK;
}

void memShmBarrier(sqlite3_file*) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    DiskLock lock(diskMutex());
}

int memShmUnmap(sqlite3_file* f, int deleteFlag) {
    DiskLock lock(diskMutex());
    Handle* h = handle(f);
    releaseShmLocks(h);
    if (deleteFlag && h->shm) {
        auto it = disk().shms.find(h->name);
        // After restart() the name may already belong to a newer index, so only the entry this
        // handle mapped is erased. Other handles still attached keep it alive through their shared
        // pointers.
        if (it != disk().shms.end() && it->second == h->shm) {
            disk().shms.erase(it);
        }
    }
    h->shm.reset();
    return SQLITE_OK;
}

// Version 2 covers the shared-memory methods that write-ahead logging needs; the two null entries
// at the end are the memory-mapped fetch calls of version 3.
const sqlite3_io_methods kMemMethods = {
    2,
    memClose,
    memRead,
    memWrite,
    memTruncate,
    memSync,
    memFileSize,
    memLock,
    memUnlock,
    memCheckReservedLock,
    memFileControl,
    memSectorSize,
    memDeviceCharacteristics,
    memShmMap,
    memShmLock,
    memShmBarrier,
    memShmUnmap,
    nullptr,
    nullptr,
};

int memOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    DiskLock lock(diskMutex());
    Disk& d = disk();
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
    // handle has been built.
    f->pMethods = nullptr;
    if (d.cut) {
        return SQLITE_CANTOPEN;
    }
    // SQLite passes a null name for temporary files; the counter gives each one its own entry,
    // such as temp-1.
    std::string path = name ? name : "temp-" + std::to_string(++d.tempNames);
    auto it = d.files.find(path);
    if (it == d.files.end()) {
        if (!(flags & SQLITE_OPEN_CREATE)) {
            return SQLITE_CANTOPEN;
        }
        it = d.files.emplace(path, std::make_shared<MemFile>()).first;
    }
    auto* h = new (f) Handle{};
    h->name = path;
    h->file = it->second;
    h->base.pMethods = &kMemMethods;
    if (outFlags) {
        *outFlags = flags;
    }
    return SQLITE_OK;
}

int memDelete(sqlite3_vfs*, const char* name, int) {
    DiskLock lock(diskMutex());
    if (!disk().tick()) {
        return SQLITE_IOERR_DELETE;
    }
    // Handles still open keep the contents through their shared pointer, while a later open with
    // the create flag starts an empty file. Deleting an unknown name also succeeds.
    disk().files.erase(name);
    return SQLITE_OK;
}

int memAccess(sqlite3_vfs*, const char* name, int, int* out) {
    DiskLock lock(diskMutex());
    *out = disk().files.count(name) != 0;
    return SQLITE_OK;
}

int memFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // Names are kept as given, with no folder resolution, so two connections share a file only
    // when their strings are equal.
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

sqlite3_vfs* defaultVfs() {
    static sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    return base;
}

int memRandomness(sqlite3_vfs*, int n, char* out) {
    return defaultVfs()->xRandomness(defaultVfs(), n, out);
}

int memSleep(sqlite3_vfs*, int us) {
    return defaultVfs()->xSleep(defaultVfs(), us);
}

int memCurrentTime(sqlite3_vfs*, double* out) {
    return defaultVfs()->xCurrentTime(defaultVfs(), out);
}

int memGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}

int memCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return defaultVfs()->xCurrentTimeInt64(defaultVfs(), out);
}

// Entries are positional. The object size makes SQLite allocate room for a whole Handle, and the
// four nulls after memFullPathname are the calls for loading extensions.
sqlite3_vfs powerCutVfs = {
    2,
    int(sizeof(Handle)),
    512,
    nullptr,
    PowerCutDisk::kName,
    nullptr,
    memOpen,
    memDelete,
    memAccess,
    memFullPathname,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    memRandomness,
    memSleep,
    memCurrentTime,
    memGetLastError,
    memCurrentTimeInt64,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const char* registerReadOnlyVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        // The copy keeps the base's object size, so SQLite's buffer fits the file object that the
        // base's xOpen builds in it. The copied list link is cleared because registration sets its
        // own.
        readOnlyVfs = *base;
        readOnlyVfs.zName = "readonly-test";
        readOnlyVfs.pAppData = base;
        readOnlyVfs.xOpen = readOnlyOpen;
        readOnlyVfs.pNext = nullptr;
        // The 0 leaves the default VFS in place; a connection gets this one by asking for its
        // name.
        sqlite3_vfs_register(&readOnlyVfs, 0);
    });
    return readOnlyVfs.zName;
}

// Registers once per process but wipes on every call, so each caller starts with an empty, powered
// disk.
PowerCutDisk& PowerCutDisk::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        defaultVfs();
        sqlite3_vfs_register(&powerCutVfs, 0);
    });
    static PowerCutDisk d;
    d.wipe();
    return d;
}

// Lets that many writes, truncates, syncs and deletes succeed before the cut: 0 fails the very
// next one, a negative number disarms the countdown.
void PowerCutDisk::cutAfter(int64_t writesLeft) {
    DiskLock lock(diskMutex());
    disk().countdown = writesLeft;
}

void PowerCutDisk::powerCut() {
    DiskLock lock(diskMutex());
    disk().powerCut();
}

bool PowerCutDisk::isCut() const {
    DiskLock lock(diskMutex());
    return disk().cut;
}

void PowerCutDisk::restart() {
    DiskLock lock(diskMutex());
    disk().cut = false;
    disk().countdown = -1;
    // The index stands for memory, which does not outlive a restart, while the files remain.
    // Without a cut beforehand, unsynced contents remain as well.
    disk().shms.clear();
}

void PowerCutDisk::wipe() {
    DiskLock lock(diskMutex());
    // Also resets the operation count and the countdown, but not the sync gate. Handles still open
    // keep their old files, detached from the new disk.
    disk() = Disk{};
}

int64_t PowerCutDisk::operations() const {
    DiskLock lock(diskMutex());
    return disk().operations;
}

int64_t PowerCutDisk::syncsOnThisThread() const {
    return threadSyncs;
}

// Makes the calling thread the owner, whose syncs pass. Call it before the other thread's sync
// starts, and pair it with releaseSyncs() on the same gate.
void PowerCutDisk::holdOtherThreadsSyncs() {
    SyncGate& g = syncGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.closed = true;
    g.owner = std::this_thread::get_id();
    g.overrun = false;
}

void PowerCutDisk::awaitHeldSync() {
    SyncGate& g = syncGate();
    std::unique_lock<std::mutex> lock(g.mutex);
    // Also returns when the gate is open, so an expired hold does not leave the test waiting for a
    // sync that has moved on.
    g.changed.wait(lock, [&] { return g.waiting > 0 || !g.closed; });
}

bool PowerCutDisk::releaseSyncs() {
    SyncGate& g = syncGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    // Read before opening: false means a held sync gave up after its 30 s bound, so the hold did
    // not last until this call.
    const bool inTime = !g.overrun;
    g.closed = false;
    g.changed.notify_all();
    return inTime;
}

}  // namespace mx::testing
