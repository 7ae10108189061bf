// Content and writable folders: names from outside cannot leave either folder.
#include "engine/services/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace mx {
namespace {

// The rule looks at whole parts of a name: ".." as a part is refused, while "..tooth.png" and
// "a..b" only contain the dots and pass. "a/../b" is refused although it would stay inside, and
// "./x.png" is passed on as written, so names are not tidied up. Both folders get the same answer.
TEST(FilesTest, NamesThatWouldLeaveTheFolderGiveNoPath) {
    Files files("/game/content", "/data/molarix");
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"tooth.png", true},     {"fonts/DejaVuSans.ttf", true},
        {"..tooth.png", true},   {"a..b/c.mp3", true},
        {"./x.png", true},       {"", false},
        {"/etc/passwd", false},  {"..", false},
        {"../secret", false},    {"a/../../x", false},
        {"a/..", false},         {"a/../b", false},
        {"//etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = files.contentPath(c.name);
        std::string writable = files.writablePath(c.name);
        if (c.safe) {
            EXPECT_EQ(content, std::string("/game/content/") + c.name);
            // The folders were given without a closing slash; one is added before the name.
            EXPECT_EQ(writable, std::string("/data/molarix/") + c.name);
        } else {
            EXPECT_EQ(content, "");
            EXPECT_EQ(writable, "");
        }
    }
    EXPECT_EQ(files.writableDir(), "/data/molarix/");
}

// None of these may block or allocate beyond the bound: each is refused with its reason.
TEST(FilesTest, ReadsTakeOnlyRegularFilesWithinTheirBound) {
    testing::TempDir dir;
    Files files(dir.path(), dir.file("data"));
    // Creates the data folder first, as writing download.png below needs it to exist.
    ASSERT_TRUE(files.ensureWritableDir());
    // Opening a FIFO to read waits until someone writes to it, which would hang the test.
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    // The device has no end, so reading until the end would not stop. The reason given names a
    // device and not a link, which shows that the link is followed.
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.png").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0755), 0);
    std::ofstream(dir.file("big.txt")) << std::string(2000, 'x');
    std::ofstream(dir.file("data/download.png")) << "picture";
    struct Case {
        const char* name;
        // The bound is inclusive: the file of 2000 bytes is refused at 1999 and read at 2000.
        uint64_t bound;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {"fifo.png", 1 << 20, "not a regular file (a FIFO)"},
        {"zero.png", 1 << 20, "not a regular file (a device)"},
        {"folder.png", 1 << 20, "not a regular file (a folder)"},
        {"big.txt", 1999, "too large (2000 bytes, at most 1999)"},
        {"big.txt", 2000, ""},
        {"absent.png", 1 << 20, "missing"},
        {"../escape.png", 1 << 20, "a name that leaves the content folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case, so an empty one after the read means that no reason was
        // given. Bytes must come back exactly when it is empty.
        std::string error;
        auto bytes = files.readContent(c.name, c.bound, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes.has_value(), error.empty());
    }
    std::string error;
    EXPECT_EQ(files.readWritable("download.png", 100, &error),
              std::optional<std::vector<uint8_t>>(
                  std::vector<uint8_t>{'p', 'i', 'c', 't', 'u', 'r', 'e'}));
    EXPECT_EQ(files.readWritable("download.png", 3, &error), std::nullopt);
    EXPECT_EQ(error, "too large (7 bytes, at most 3)");
}

// Content is read before the writable folder exists, so reading does not depend on it. Its parent
// folders are missing too, so ensureWritableDir has to create the whole chain.
TEST(FilesTest, ReadsContentAndCreatesTheWritableFolder) {
    testing::TempDir dir;
    Files files(dir.path(), dir.file("deep/data/molarix"));
    std::ofstream(dir.file("greeting.txt")) << "hi";
    EXPECT_TRUE(files.contentExists("greeting.txt"));
    EXPECT_FALSE(files.contentExists("absent.txt"));
    EXPECT_EQ(files.readContentText("greeting.txt"), std::optional<std::string>("hi"));
    EXPECT_EQ(files.readContent("absent.txt"), std::nullopt);

    EXPECT_TRUE(files.ensureWritableDir());
    struct stat st;
    EXPECT_EQ(stat(dir.file("deep/data/molarix").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The program itself is not created, so only its path counts. From usr/bin the search goes to
// usr/share, until a content folder appears in usr/bin and the same call gives that instead.
TEST(FilesTest, AnInstalledProgramFindsItsContentInShareBesideItsFolder) {
    testing::TempDir root;
    std::filesystem::create_directories(root.file("usr/bin"));
    std::filesystem::create_directories(root.file("usr/share/molarix"));
    EXPECT_EQ(Files::contentDirBeside(root.file("usr/bin/molarix")),
              root.file("usr/share/molarix"));
    // A build's own content folder, beside the program, comes first.
    std::filesystem::create_directories(root.file("usr/bin/content"));
    EXPECT_EQ(Files::contentDirBeside(root.file("usr/bin/molarix")), root.file("usr/bin/content"));
}

// XDG_DATA_HOME wins over HOME; without it the folder is .local/share under HOME. Either way the
// program's own folder name is added.
TEST(FilesTest, DefaultFoldersFollowTheExecutableAndXdg) {
    EXPECT_EQ(Files::defaultContentDir().substr(Files::defaultContentDir().size() - 8), "/content");

    // Copied into strings because setenv may invalidate what getenv returned. The flag tells a
    // variable that was unset from one that was empty.
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/kid", 1);
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Files::defaultWritableDir(), "/xdg/data/molarix");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Files::defaultWritableDir(), "/home/kid/.local/share/molarix");

    setenv("HOME", oldHome.c_str(), 1);
    // The environment is shared by the whole process, so later tests would see these values. If
    // the variable was unset at the start, the unsetenv above has already put that back.
    if (hadXdg) {
        setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    }
}

}  // namespace
}  // namespace mx
