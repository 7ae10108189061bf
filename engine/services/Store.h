// Store: the persistent key-value store of bools, ints and strings, kept in a
// SQLite database (WAL journal) in the writable folder. Reads come from memory; a
// write is durable against a crash of the process when the call returns; flush()
// makes it durable against power loss, on a worker thread: waitForFlush() waits until
// that is done. A key never written reads as false, 0 or "".
// A file that is not a readable database (or not a regular file, or another
// program's database) is moved aside and a fresh store begun. An intact file that
// cannot be written is read, played from memory and never written.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Events.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mx {

class Log;
class StoreFlusher;

enum class StoreType { Bool, Int, String };

struct StoreValue {
    StoreType type = StoreType::String;
    std::string text;  // "true"/"false", decimal, or the string
};

class Store {
  public:
    Store(Log& log, const EventSink& events);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the database file. Returns false only when no store at all
    // can be had; the store then works in memory.
    // `vfs` names a registered SQLite VFS (tests); null for the default one.
    bool open(const std::string& path, const char* vfs = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // True when the file was read but cannot be written: values live in memory only.
    bool isReadOnly() const { return readOnly_; }
    // The name a corrupt file was moved to by the last open(), or empty.
    const std::string& movedAsideTo() const { return movedAside_; }

    // Reads are lenient about types: getBool on an int is value != 0 (on a string,
    // "true" or a non-zero number); getInt on a bool is 0/1 (on a string, its number
    // or 0); getString gives the stored text ("true"/"false" for bools).
    bool getBool(const std::string& key) const;
    int getInt(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    bool contains(const std::string& key) const;
    // Asks for every write so far to be made durable against power loss (nothing to
    // do when nothing was written since the last flush) and returns without waiting
    // for the disk; emits "store_flush".
    void flush();
    // Waits until every flush asked for so far is complete: what they covered then
    // survives a power cut. False when one of them failed (it is logged).
    bool waitForFlush();
    // Logs what a flush that ended since the last call had to report; once a frame.
    void poll();

    const std::map<std::string, StoreValue>& all() const { return values_; }

  private:
    void write(const std::string& key, StoreValue value);
    // Opens the file and reads every row; on failure sets `error` and whether the
    // file itself is unreadable as a database (as opposed to, say, not permitted).
    bool openFile(const std::string& path, std::string& error, bool& corrupt);
    // Reads every row of an intact file that cannot be written, without writing.
    bool readOnlyCopy(const std::string& path, std::string& error);
    bool moveAside(const std::string& path, std::string& error);
    void logFlushError();
    // After a commit, with the journal's length in pages.
    static int journalGrew(void* self, sqlite3* db, const char* name, int pages);
    Log& log_;
    const EventSink& events_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    // Does the durable part of flushes; null where they run on the store's connection.
    std::unique_ptr<StoreFlusher> flusher_;
    std::map<std::string, StoreValue> values_;
    std::string movedAside_;
    std::string vfs_;
    bool readOnly_ = false;
    bool writeFailing_ = false;
    // Written since the last flush: the journal holds what a power cut could lose.
    bool unflushed_ = true;
    // The last flush done on the store's own connection failed.
    bool flushFailed_ = false;
    // Keys whose last write did not reach the file.
    std::set<std::string> unsaved_;
};

}  // namespace mx
