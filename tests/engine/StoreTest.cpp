// The settings store on a real SQLite file: defaults, types, persistence across a
// reopen and a killed process, and recovery from a file that is not a database.
#include "engine/services/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/services/Log.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVfs.h"

namespace mx {
namespace {

// Runs the settings store on real files in temporary folders and checks both what it returns and
// what it leaves on disk. The fixture collects every event sent to its sink, log lines among them,
// so a test can clear the list, act, and count exactly what was reported. Several tests write
// through one store, destroy it and open another on the same path, so the values have to come from
// the file. Others first put something unfit at that path, or take away the right to write, and
// check how the store opens, what it logs and what became of the file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so comparing with known text also shows that
    // the file exists.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text) {
    // Replaces whatever the file held. The temporary stream is closed at the end of the statement,
    // so the text is written out before the next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

class StoreTest : public ::testing::Test {
  protected:
    StoreTest() {
        // A quiet log still sends its lines to the sink as events, which logLines() depends on.
        log_.setQuiet(true);
        events_.setListener([this](const Event& e) { events.push_back(e); });
    }

    // Opens whatever path holds at the moment, so a test can point it at another file first.
    // EXPECT is used because ASSERT cannot return from a function with a result; the store is
    // handed back even if opening failed.
    std::unique_ptr<Store> openStore() {
        auto store = std::make_unique<Store>(log_, events_);
        EXPECT_TRUE(store->open(path));
        return store;
    }

    // Picks the log lines out of the collected events, so clearing events starts the count of
    // lines afresh too.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const Event& e : events) {
            if (e.type == "log") {
                lines.push_back(*e.field("text"));
            }
        }
        return lines;
    }

    Log& log() { return log_; }
    EventSink& sink() { return events_; }

    testing::TempDir dir;
    // Declared after dir, since members are initialized in order and this one asks dir for the
    // name.
    std::string path = dir.file("settings.db");
    std::vector<Event> events;

  private:
    EventSink events_;
    // Has to follow events_, which it is built on.
    Log log_{events_};
};

TEST_F(StoreTest, NeverWrittenKeysReadAsDefaultsAndWrittenValuesKeepTheirType) {
    auto store = openStore();
    EXPECT_FALSE(store->getBool("missing"));
    EXPECT_EQ(store->getInt("missing"), 0);
    EXPECT_EQ(store->getString("missing"), "");
    // The reads above must not have created the key.
    EXPECT_FALSE(store->contains("missing"));

    store->setBool("sound", true);
    store->setInt("patient", -42);
    // Text that would break pasted SQL round-trips unchanged.
    const std::string tricky = "it's \"quoted\"; DROP TABLE settings; -- é";
    // The same text serves as key and value, so both ways into the database are tried.
    store->setString(tricky, tricky);
    EXPECT_TRUE(store->getBool("sound"));
    EXPECT_EQ(store->all().at("sound").type, StoreType::Bool);
    EXPECT_EQ(store->getInt("patient"), -42);
    EXPECT_EQ(store->getString(tricky), tricky);

    // Overwriting changes the value and the type.
    store->setBool("patient", false);
    EXPECT_EQ(store->all().at("patient").type, StoreType::Bool);
    EXPECT_FALSE(store->getBool("patient"));
}

TEST_F(StoreTest, ReadsAreLenientAboutTypes) {
    auto store = openStore();
    store->setBool("t", true);
    store->setBool("f", false);
    store->setInt("zero", 0);
    store->setInt("seven", 7);
    store->setString("word", "hello");
    store->setString("num", "12");
    struct Case {
        const char* key;
        bool asBool;
        int asInt;
        const char* asString;
    };
    // Text reads as a number if it is one: "12" gives 12 and true, while "hello" gives 0 and
    // false. Booleans read as 1 and 0, and as the words true and false.
    const Case cases[] = {
        {"t", true, 1, "true"},  {"f", false, 0, "false"},    {"zero", false, 0, "0"},
        {"seven", true, 7, "7"}, {"word", false, 0, "hello"}, {"num", true, 12, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->getBool(c.key), c.asBool);
        EXPECT_EQ(store->getInt(c.key), c.asInt);
        EXPECT_EQ(store->getString(c.key), c.asString);
    }
}

TEST_F(StoreTest, ValuesAndTypesSurviveAReopen) {
    {
        // Destroyed at the end of the block, before the second store opens the file. The stage is
        // written twice, and the later value has to replace the earlier one: three keys are
        // expected at the end, not four rows.
        auto store = openStore();
        store->setBool("sound", true);
        store->setInt("stage", 3);
        store->setString("name", "Molly");
        store->setInt("stage", 4);
    }
    auto store = openStore();
    EXPECT_TRUE(store->getBool("sound"));
    EXPECT_EQ(store->all().at("sound").type, StoreType::Bool);
    EXPECT_EQ(store->getInt("stage"), 4);
    EXPECT_EQ(store->all().at("stage").type, StoreType::Int);
    EXPECT_EQ(store->getString("name"), "Molly");
    EXPECT_EQ(store->all().size(), 3u);
}

TEST_F(StoreTest, AWriteSurvivesTheProcessBeingKilledRightAfterIt) {
    // The write has to outlive a process that never gets to close its store, so a child does the
    // writing and the parent reads the file afterwards.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child leaves only by a signal or _exit, neither of which runs destructors, so the
    // parent's fixture is not torn down a second time. Code 3 means the store did not open, 4 that
    // the signal did not kill.
    if (child == 0) {
        EventSink sink;
        Log log(sink);
        log.setQuiet(true);
        Store store(log, sink);
        if (!store.open(path)) {
            _exit(3);
        }
        store.setInt("stage", 5);
        store.setString("name", "Kim");
        // SIGKILL cannot be caught, and no flush was asked for: the writes must already have left
        // the process by the time each setter returned.
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // If the child exited by itself, the message shows its code, 3 or 4 from above.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    auto store = openStore();
    EXPECT_EQ(store->getInt("stage"), 5);
    EXPECT_EQ(store->getString("name"), "Kim");
}

TEST_F(StoreTest, FlushKeepsValuesAndIsReported) {
    auto store = openStore();
    store->setInt("stage", 2);
    // Drops the events from opening and writing, so the one counted below belongs to the flush.
    events.clear();
    store->flush();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "store_flush");
    // Closes the file before it is opened again, so the value is read back from disk.
    store.reset();
    EXPECT_EQ(openStore()->getInt("stage"), 2);
}

TEST_F(StoreTest, TheFileIsAPlainSqliteDatabaseWhileInUse) {
    auto store = openStore();
    store->setBool("sound", false);
    store->setInt("stage", 6);

    // A second, read-only connection looks at the file through plain SQLite while the store still
    // has it open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings ORDER BY key", -1,
                                 &stmt, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // One row becomes key|type|value. The type is stored as a number and the value as text, so
        // the integer 6 under stage reads "stage|1|6".
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) +
                       "|" + std::to_string(sqlite3_column_int(stmt, 1)) + "|" +
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    sqlite3_finalize(stmt);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    // The journal mode is kept in the database file, so this connection sees the one the store
    // chose. With a write-ahead log, readers and a writer do not block each other.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // Statements must be finalized first, or sqlite3_close refuses to close the connection.
    sqlite3_finalize(mode);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"sound|0|false", "stage|1|6"}));
}

TEST_F(StoreTest, AnUnreadableFileIsMovedAsideAndAFreshStoreBegun) {
    // spoil puts the unfit file at the path; staleJournal adds a leftover "-wal" file beside it.
    struct Case {
        const char* name;
        void (*spoil)(const std::string& path);
        bool staleJournal;
    };
    const Case cases[] = {
        {"text instead of a database",
         [](const std::string& p) { writeFile(p, "this is not a database at all\n"); }, true},
        {"a database with a table of another shape",
         [](const std::string& p) {
             // This file is sound SQLite and even has a settings table, but without the key, type
             // and value columns. Opening it succeeds, so only a look at the table tells that it
             // is unusable.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE settings (name TEXT, number REAL)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        // Each case gets its own folder, and openStore() follows the changed path.
        path = caseDir.file("settings.db");
        c.spoil(path);
        if (c.staleJournal) {
            // SQLite looks for its journal under this name. Left behind, it would sit next to the
            // fresh database, so it has to move along with the old file.
            writeFile(path + "-wal", "stale journal");
        }
        // Read after spoiling and before opening, as the measure for the file moved aside.
        const std::string original = readFile(path);
        events.clear();

        auto store = openStore();
        ASSERT_TRUE(store->isOpen());
        const std::string aside = store->movedAsideTo();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // new name begins with the old path and ".corrupt-".
        ASSERT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
        EXPECT_TRUE(readFile(aside) == original) << "the file moved aside differs";
        if (c.staleJournal) {
            EXPECT_EQ(readFile(aside + "-wal"), "stale journal");
        }
        auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[store] "), std::string::npos);
        EXPECT_NE(lines[0].find("moved aside to " + aside), std::string::npos) << lines[0];

        EXPECT_TRUE(store->all().empty());
        store->setInt("stage", 1);
        // Closes the fresh store, so the next one shows that it left a sound file: the value is
        // there and nothing is moved aside again.
        store.reset();
        auto reopened = openStore();
        EXPECT_EQ(reopened->getInt("stage"), 1);
        EXPECT_EQ(reopened->movedAsideTo(), "");
    }
}

// Things in the store's place that are no store of ours: each is set aside whole (a
// FIFO or a device is never opened for reading, so nothing blocks) with one line.
TEST_F(StoreTest, WhatIsNotOurStoreIsSetAsideWithItsReason) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        // Words that the single log line has to contain.
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "not a regular file (a FIFO)"},
        {"a link to /dev/zero",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
         "not a regular file (a device)"},
        {"another program's database",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE photos (id INTEGER); CREATE TABLE tags (name TEXT)",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "a database of another program (tables: photos, tags)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        path = caseDir.file("settings.db");
        c.make(path);
        struct stat before;
        // lstat looks at a link itself, not at the device it points to. The check also ends the
        // test if make failed, since an ASSERT inside the lambda leaves only the lambda.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        events.clear();
        auto store = openStore();
        ASSERT_TRUE(store->isOpen());
        struct stat aside;
        ASSERT_EQ(lstat(store->movedAsideTo().c_str(), &aside), 0);
        // The same inode means the entry was renamed, not copied. Comparing contents would not do
        // here: reading the FIFO would block and /dev/zero has no end.
        EXPECT_EQ(aside.st_ino, before.st_ino);
        auto lines = logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        store->setInt("stage", 2);
        EXPECT_EQ(openStore()->getInt("stage"), 2);
    }
}

// A read-only store (a copied backup, a locked-down folder) still shows the child's
// progress; play goes on in memory and the file is never changed.
TEST_F(StoreTest, AnIntactReadOnlyFileIsReadAndNeverWritten) {
    {
        // Written and closed while the file is still writable; every case below expects to find
        // these values.
        auto store = openStore();
        store->setInt("stage", 4);
        store->setBool("sound", false);
        store->setString("name", "Mia");
    }
    struct Case {
        const char* name;
        mode_t fileMode, folderMode;  // 0: unchanged
        const char* vfs;
    };
    const Case cases[] = {
        // As SQLite opens a file it may not write (the way it is for root too).
        {"opened read-only", 0, 0, testing::registerReadOnlyVfs()},
        {"a read-only file", 0444, 0, nullptr},
        {"a read-only file in a read-only folder", 0444, 0555, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileMode) {
            ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
        }
        if (c.folderMode) {
            ASSERT_EQ(chmod(dir.path().c_str(), c.folderMode), 0);
        }
        // Root may write whatever the mode bits say, and then the case cannot show a read-only
        // store. The case without a file mode gets its limit from the VFS, so it counts for root
        // too.
        const bool meaningful = !c.fileMode || access(path.c_str(), W_OK) != 0;
        const std::string before = readFile(path);
        events.clear();
        // Made by hand because openStore() has no way to name a VFS.
        auto store = std::make_unique<Store>(log(), sink());
        EXPECT_TRUE(store->open(path, c.vfs));
        if (meaningful) {  // root may write a read-only file
            EXPECT_TRUE(store->isReadOnly());
            auto lines = logLines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("cannot be written"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("played from memory"), std::string::npos) << lines[0];
        }
        EXPECT_EQ(store->getInt("stage"), 4);
        EXPECT_FALSE(store->getBool("sound"));
        EXPECT_EQ(store->getString("name"), "Mia");
        // The new stage must be readable at once, while the file goes on holding 4.
        store->setInt("stage", 5);
        store->flush();
        EXPECT_EQ(store->getInt("stage"), 5);
        store.reset();
        if (meaningful) {
            // Compared after the store is gone, so closing it must not have touched the file
            // either.
            EXPECT_TRUE(readFile(path) == before);
        }
        // Gives the rights back, so the next case starts from a writable file and folder.
        chmod(dir.path().c_str(), 0755);
        chmod(path.c_str(), 0644);
        if (!meaningful) {
            auto fix = openStore();  // root wrote the stage: put it back for the next case
            fix->setInt("stage", 4);
        }
    }
}

TEST_F(StoreTest, ASecondCorruptFileDoesNotReplaceTheFirstOneMovedAside) {
    writeFile(path, "first broken file");
    // The temporary store is destroyed at the end of this statement, so the file is closed before
    // the next line overwrites the fresh database with broken text.
    std::string first = openStore()->movedAsideTo();
    writeFile(path, "second broken file");
    std::string second = openStore()->movedAsideTo();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "first broken file");
    EXPECT_EQ(readFile(second), "second broken file");
}

TEST_F(StoreTest, WithoutAUsableFileTheStoreWorksInMemory) {
    Store store(log(), sink());
    // SQLite creates a missing file but not missing folders, so opening has to fail. Nothing was
    // in the way, so nothing is moved aside.
    EXPECT_FALSE(store.open(dir.file("no/such/folder/settings.db")));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.movedAsideTo(), "");
    // After a failed open, writes and a flush must still be accepted and the value read back from
    // memory.
    store.setInt("stage", 3);
    store.flush();
    EXPECT_EQ(store.getInt("stage"), 3);
    EXPECT_FALSE(logLines().empty());
}

}  // namespace
}  // namespace mx
