#include "engine/services/Store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/StoreFlusher.h"

namespace mx {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM settings";
// The journal's length at which it is checkpointed without a flush being asked for
// (SQLite's own default for its automatic checkpoints).
constexpr int kCheckpointPages = 1000;

int typeCode(StoreType t) {
    switch (t) {
        case StoreType::Bool:
            return 0;
        case StoreType::Int:
            return 1;
        case StoreType::String:
            break;
    }
    return 2;
}

StoreType typeFromCode(int code) {
    if (code == 0) {
        return StoreType::Bool;
    }
    if (code == 1) {
        return StoreType::Int;
    }
    return StoreType::String;
}

// The whole text as a decimal integer; false when it is not one.
bool parseInt(const std::string& text, int& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Codes meaning the file's content is not a usable database.
bool isCorruptCode(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Empty for a missing or empty file (SQLite starts a database there) and for a
// regular file that begins with the SQLite header; otherwise why it is not one.
// `unreachable` is set when the file could not be looked at (not permitted, say).
std::string headerProblem(const std::string& path, bool& unreachable) {
    unreachable = false;
    std::string error;
    // Without blocking: a FIFO or device in the store's place must not stall the game.
    InputFile file = openInputFile(path, UINT64_MAX, error);
    if (!file) {
        if (error == "missing") {
            return {};
        }
        unreachable = error.rfind("not a regular file", 0) != 0;
        return error;
    }
    static constexpr char kMagic[16] = "SQLite format 3";
    char head[sizeof kMagic] = {0};
    ssize_t n = ::read(file.fd, head, sizeof head);
    if (n == 0 || (n == ssize_t(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0)) {
        return {};
    }
    return "file is not a database";
}

// Reads every row of the settings table into `out`.
int loadRows(sqlite3* db, std::map<std::string, StoreValue>& out) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(select, 0);
        const unsigned char* value = sqlite3_column_text(select, 2);
        if (!key) {
            continue;
        }
        StoreValue v;
        v.type = typeFromCode(sqlite3_column_int(select, 1));
        v.text = value ? std::string(reinterpret_cast<const char*>(value),
                                     size_t(sqlite3_column_bytes(select, 2)))
                       : std::string();
        out[reinterpret_cast<const char*>(key)] = std::move(v);
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The names of the tables in the database, comma separated.
std::string tableNames(sqlite3* db, int& rc) {
    std::string names;
    rc = sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
        [](void* out, int, char** values, char**) {
            auto& s = *static_cast<std::string*>(out);
            s += (s.empty() ? "" : ", ") + std::string(values[0] ? values[0] : "");
            return 0;
        },
        &names, nullptr);
    return names;
}

// An SQLite URI for a file path.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?" + query;
}

}  // namespace

Store::Store(Log& log, const EventSink& events) : log_(log), events_(events) {
}

Store::~Store() {
    close();
}

bool Store::openFile(const std::string& path, std::string& error, bool& corrupt) {
    corrupt = false;
    // Checked before SQLite sees the file, so that it touches neither the file nor a
    // journal beside it.
    bool unreachable = false;
    error = headerProblem(path, unreachable);
    if (!error.empty()) {
        corrupt = !unreachable;
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             vfs_.empty() ? nullptr : vfs_.c_str());
    auto fail = [&](bool isCorrupt) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        corrupt = isCorrupt || isCorruptCode(rc);
        sqlite3_close(db);
        return false;
    };
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // SQLite opens a file it may not write read-only without saying so.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        error = "the file cannot be written";
        return false;
    }
    // Nothing is written before the file has passed the checks, so that a file which
    // is moved aside is moved as it was found.
    std::string check;
    rc = sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& s = *static_cast<std::string*>(out);
            s += values[0] ? values[0] : "";
            return 0;
        },
        &check, nullptr);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    if (check != "ok") {
        sqlite3_close(db);
        error = "integrity check failed: " + check;
        corrupt = true;
        return false;
    }
    // An existing table must have the columns the store reads; a database of some
    // other program is not ours to add to.
    std::string tables = tableNames(db, rc);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    const bool hasTable = (", " + tables + ", ").find(", settings, ") != std::string::npos;
    if (!tables.empty() && !hasTable) {
        sqlite3_close(db);
        error = "a database of another program (tables: " + tables + ")";
        corrupt = true;
        return false;
    }
    if (hasTable) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db, kSelectAll, -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            return fail(true);
        }
    }
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    std::map<std::string, StoreValue> loaded;
    rc = loadRows(db, loaded);
    if (rc != SQLITE_OK) {
        return fail(false);
    }
    sqlite3_stmt* upsert = nullptr;
    rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) {
        return fail(true);  // e.g. a table without a unique key
    }
    db_ = db;
    upsert_ = upsert;
    values_ = std::move(loaded);
    if constexpr (StoreFlusher::kOnWorker) {
        flusher_ = std::make_unique<StoreFlusher>(path, vfs_);
        // SQLite's automatic checkpoint would sync on the committing thread; the
        // flusher does it instead.
        sqlite3_wal_hook(db_, &Store::journalGrew, this);
    }
    return true;
}

int Store::journalGrew(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<Store*>(self);
    if (pages >= kCheckpointPages && store->flusher_) {
        store->flusher_->request();
    }
    return SQLITE_OK;
}

bool Store::moveAside(const std::string& path, std::string& error) {
    std::string base =
        path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 1; exists(target) || exists(target + "-wal") || exists(target + "-shm"); ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (exists(from)) {
            std::rename(from.c_str(), (target + suffix).c_str());
        }
    }
    movedAside_ = target;
    return true;
}

bool Store::readOnlyCopy(const std::string& path, std::string& error) {
    // Read-only, and immutable when even the journal beside it cannot be had.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(fileUri(path, query).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                 vfs_.empty() ? nullptr : vfs_.c_str());
        std::map<std::string, StoreValue> loaded;
        if (rc == SQLITE_OK) {
            rc = loadRows(db, loaded);
        }
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (rc == SQLITE_OK) {
            values_ = std::move(loaded);
            return true;
        }
    }
    return false;
}

bool Store::open(const std::string& path, const char* vfs) {
    close();
    movedAside_.clear();
    readOnly_ = false;
    vfs_ = vfs ? vfs : "";
    std::string error;
    bool corrupt = false;
    if (openFile(path, error, corrupt)) {
        return true;
    }
    if (!corrupt) {
        std::string readError;
        if (::access(path.c_str(), F_OK) == 0 && readOnlyCopy(path, readError)) {
            readOnly_ = true;
            log_.warnf(
                "[store] %s cannot be written (%s): its progress is read and played from "
                "memory, and the file is left as it is",
                path.c_str(), error.c_str());
            return true;
        }
        log_.warnf("[store] cannot open %s: %s; settings are kept in memory only", path.c_str(),
                   error.c_str());
        return false;
    }
    std::string moveError;
    if (!moveAside(path, moveError)) {
        log_.warnf(
            "[store] %s is unreadable (%s) and could not be moved aside (%s); settings "
            "are kept in memory only",
            path.c_str(), error.c_str(), moveError.c_str());
        return false;
    }
    log_.warnf("[store] %s is unreadable (%s); moved aside to %s", path.c_str(), error.c_str(),
               movedAside_.c_str());
    values_.clear();
    if (!openFile(path, error, corrupt)) {
        log_.warnf("[store] cannot create %s: %s; settings are kept in memory only", path.c_str(),
                   error.c_str());
        return false;
    }
    return true;
}

void Store::close() {
    if (flusher_) {
        // The flush in hand ends before the connection it relies on closes.
        flusher_->wait();
        flusher_.reset();
        logFlushError();
    }
    flushFailed_ = false;
    if (upsert_) {
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
    }
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool Store::getBool(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return false;
    }
    const StoreValue& v = it->second;
    if (v.text == "true") {
        return true;
    }
    int n = 0;
    return v.type != StoreType::Bool && parseInt(v.text, n) && n != 0;
}

int Store::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return 0;
    }
    const StoreValue& v = it->second;
    if (v.type == StoreType::Bool) {
        return v.text == "true" ? 1 : 0;
    }
    int n = 0;
    return parseInt(v.text, n) ? n : 0;
}

std::string Store::getString(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second.text;
}

void Store::setBool(const std::string& key, bool value) {
    write(key, StoreValue{StoreType::Bool, value ? "true" : "false"});
}

void Store::setInt(const std::string& key, int value) {
    write(key, StoreValue{StoreType::Int, std::to_string(value)});
}

void Store::setString(const std::string& key, const std::string& value) {
    write(key, StoreValue{StoreType::String, value});
}

bool Store::contains(const std::string& key) const {
    return values_.count(key) != 0;
}

void Store::write(const std::string& key, StoreValue value) {
    // The value it already has changes nothing in the file: no commit, and nothing for
    // the next flush to sync (a screen that sets a key on every visit costs nothing).
    auto it = values_.find(key);
    const bool same = it != values_.end() && it->second.type == value.type &&
                      it->second.text == value.text && unsaved_.count(key) == 0;
    if (db_ && upsert_ && !same) {
        std::unique_lock<std::mutex> commit;
        if (flusher_) {
            commit = std::unique_lock<std::mutex>(flusher_->commitLock());
        }
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert_, 2, typeCode(value.type));
        sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_TRANSIENT);
        int rc = sqlite3_step(upsert_);
        // One line when writes start failing (a full disk, say) and one when they work
        // again, not one per write.
        if (rc != SQLITE_DONE && !writeFailing_) {
            log_.warnf(
                "[store] writing %s failed: %s; later failures are not logged until a "
                "write works again",
                key.c_str(), sqlite3_errmsg(db_));
        } else if (rc == SQLITE_DONE && writeFailing_) {
            log_.warnf("[store] writing works again (%s)", key.c_str());
        }
        writeFailing_ = rc != SQLITE_DONE;
        if (writeFailing_) {
            unsaved_.insert(key);
        } else {
            unsaved_.erase(key);
        }
        unflushed_ = true;
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    } else if (!same) {
        unsaved_.insert(key);  // kept in memory only, for now
    }
    values_[key] = std::move(value);
}

void Store::flush() {
    if (db_ && (unflushed_ || flushFailed_ || (flusher_ && flusher_->lastFailed()))) {
        unflushed_ = false;
        if (flusher_) {
            flusher_->request();
        } else {
            std::string error = checkpointDurably(db_);
            flushFailed_ = !error.empty();
            if (flushFailed_) {
                log_.warnf("[store] flush failed: %s", error.c_str());
            }
        }
    }
    logFlushError();
    events_.emit("store_flush");
}

bool Store::waitForFlush() {
    const bool done = flusher_ ? flusher_->wait() : !flushFailed_;
    logFlushError();
    return done;
}

void Store::poll() {
    logFlushError();
}

void Store::logFlushError() {
    if (!flusher_) {
        return;
    }
    std::string error = flusher_->takeError();
    if (!error.empty()) {
        log_.warnf("[store] flush failed: %s", error.c_str());
    }
}

}  // namespace mx
