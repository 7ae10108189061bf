#include "tests/support/TestVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace mx::testing {

namespace {

// ---- read-only ----

sqlite3_vfs readOnlyVfs;

int readOnlyOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return base->xOpen(base, name, file, flags, out);
}

// ---- power cut ----

struct MemFile {
    std::vector<uint8_t> current;  // what a reader sees
    std::vector<uint8_t> durable;  // what is on the platter
};

struct Shm {
    std::vector<std::unique_ptr<char[]>> regions;
};

struct Disk {
    std::map<std::string, std::shared_ptr<MemFile>> files;
    std::map<std::string, std::shared_ptr<Shm>> shms;
    bool cut = false;
    int64_t countdown = -1;
    int64_t operations = 0;
    int tempNames = 0;

    // One write or sync; false once the power is gone.
    bool tick() {
        ++operations;
        if (countdown == 0) {
            powerCut();
        } else if (countdown > 0) {
            --countdown;
        }
        return !cut;
    }
    void powerCut() {
        for (auto& [name, f] : files) {
            f->current = f->durable;
        }
        cut = true;
        countdown = -1;
    }
};

Disk& disk() {
    static Disk d;
    return d;
}

struct Handle {
    sqlite3_file base;
    std::string name;
    std::shared_ptr<MemFile> file;
};

Handle* handle(sqlite3_file* f) {
    return reinterpret_cast<Handle*>(f);
}

int memClose(sqlite3_file* f) {
    handle(f)->~Handle();
    return SQLITE_OK;
}

int memRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    if (disk().cut) {
        return SQLITE_IOERR_READ;
    }
    const auto& bytes = handle(f)->file->current;
    int64_t available = int64_t(bytes.size()) - offset;
    int n = available <= 0 ? 0 : int(available < amount ? available : amount);
    if (n > 0) {
        std::memcpy(out, bytes.data() + offset, size_t(n));
    }
    if (n < amount) {
        std::memset(static_cast<char*>(out) + n, 0, size_t(amount - n));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int memWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
    if (!disk().tick()) {
        return SQLITE_IOERR_WRITE;
    }
    auto& bytes = handle(f)->file->current;
    if (bytes.size() < size_t(offset + amount)) {
        bytes.resize(size_t(offset + amount));
    }
    std::memcpy(bytes.data() + offset, in, size_t(amount));
    return SQLITE_OK;
}

int memTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (!disk().tick()) {
        return SQLITE_IOERR_TRUNCATE;
    }
    handle(f)->file->current.resize(size_t(size));
    return SQLITE_OK;
}

int memSync(sqlite3_file* f, int) {
    if (!disk().tick()) {
        return SQLITE_IOERR_FSYNC;
    }
    handle(f)->file->durable = handle(f)->file->current;
    return SQLITE_OK;
}

int memFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (disk().cut) {
        return SQLITE_IOERR_FSTAT;
    }
    *size = sqlite3_int64(handle(f)->file->current.size());
    return SQLITE_OK;
}

int memLock(sqlite3_file*, int) {
    return SQLITE_OK;
}

int memCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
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
    if (disk().cut) {
        return SQLITE_IOERR_SHMMAP;
    }
    auto& shm = disk().shms[handle(f)->name];
    if (!shm) {
        shm = std::make_shared<Shm>();
    }
    while (int(shm->regions.size()) <= region) {
        if (!extend) {
            *out = nullptr;
            return SQLITE_OK;
        }
        shm->regions.push_back(std::unique_ptr<char[]>(new char[size_t(size)]()));
    }
    *out = shm->regions[size_t(region)].get();
    return SQLITE_OK;
}

int memShmLock(sqlite3_file*, int, int, int) {
    return SQLITE_OK;
}

void memShmBarrier(sqlite3_file*) {
}

int memShmUnmap(sqlite3_file* f, int deleteFlag) {
    if (deleteFlag) {
        disk().shms.erase(handle(f)->name);
    }
    return SQLITE_OK;
}

const sqlite3_io_methods kMemMethods = {
    2,
    memClose,
    memRead,
    memWrite,
    memTruncate,
    memSync,
    memFileSize,
    memLock,
    memLock,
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
    Disk& d = disk();
    f->pMethods = nullptr;
    if (d.cut) {
        return SQLITE_CANTOPEN;
    }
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
    if (!disk().tick()) {
        return SQLITE_IOERR_DELETE;
    }
    disk().files.erase(name);
    return SQLITE_OK;
}

int memAccess(sqlite3_vfs*, const char* name, int, int* out) {
    *out = disk().files.count(name) != 0;
    return SQLITE_OK;
}

int memFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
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
        readOnlyVfs = *base;
        readOnlyVfs.zName = "readonly-test";
        readOnlyVfs.pAppData = base;
        readOnlyVfs.xOpen = readOnlyOpen;
        readOnlyVfs.pNext = nullptr;
        sqlite3_vfs_register(&readOnlyVfs, 0);
    });
    return readOnlyVfs.zName;
}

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

void PowerCutDisk::cutAfter(int64_t writesLeft) {
    disk().countdown = writesLeft;
}

void PowerCutDisk::powerCut() {
    disk().powerCut();
}

bool PowerCutDisk::isCut() const {
    return disk().cut;
}

void PowerCutDisk::restart() {
    disk().cut = false;
    disk().countdown = -1;
    disk().shms.clear();
}

void PowerCutDisk::wipe() {
    disk() = Disk{};
}

int64_t PowerCutDisk::operations() const {
    return disk().operations;
}

}  // namespace mx::testing
