// The bad-file suite: every hostile file we know of, put where the game reads it.
// For each, the game starts, keeps running its frames, and says in one log line
// what it refused and why. (The full disk under the driver's screenshot is in
// DriverTest.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Director.h"
#include "engine/core/ParticleSystem.h"
#include "engine/services/Store.h"
#include "harness/Harness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestVfs.h"

namespace molarix::testing {
namespace {

namespace fs = std::filesystem;

// A content folder of links to the built content, where single files can be spoiled.
class ContentCopy {
  public:
    ContentCopy() {
        for (const auto& entry : fs::directory_iterator(builtContentDir())) {
            fs::create_symlink(entry.path(), fs::path(dir.path()) / entry.path().filename());
        }
    }
    // The file's place, emptied for the bad file.
    std::string spoil(const std::string& name) {
        const std::string path = dir.file(name);
        fs::remove(path);
        return path;
    }
    mx::testing::TempDir dir;
};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string particleFile(const std::string& extra) {
    std::ifstream in(builtContentDir() + "/doneFirework.plist");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A key given twice takes its last value: the bad ones go last.
    text.insert(text.rfind("</dict>"), extra);
    return text;
}

struct BadFile {
    const char* name;
    // Puts the bad file in place, in the content copy or the data folder.
    std::function<void(ContentCopy& content, const std::string& dataDir)> make;
    // What the game is made to read.
    std::function<void(Harness& h)> use;
    const char* logged;  // a part of the one line that says what was refused and why
};

void usePicture(Harness& h) {
    h.director().textures().get("game-bg.png");
}

void useClick(Harness& h) {
    h.director().audio().playEffect("click.mp3");
}

// Runs the effect for 30 game seconds on the running screen.
void useParticles(Harness& h) {
    auto effect = mx::ParticleSystem::create("doneFirework.plist");
    effect->setAutoRemoveOnFinish(false);
    h.director().getRunningScene()->addChild(effect);
    h.step(30);
    EXPECT_LE(effect->particleCount(), size_t(mx::particleLimits::kMaxParticles));
}

const BadFile kBadFiles[] = {
    {"FifoStore",
     [](ContentCopy&, const std::string& data) {
         ASSERT_EQ(mkfifo((data + "/settings.sqlite").c_str(), 0644), 0);
     },
     nullptr, "not a regular file (a FIFO)); moved aside to"},
    {"LinkToDevZeroStore",
     [](ContentCopy&, const std::string& data) {
         ASSERT_EQ(symlink("/dev/zero", (data + "/settings.sqlite").c_str()), 0);
     },
     nullptr, "not a regular file (a device)); moved aside to"},
    {"FifoPicture",
     [](ContentCopy& c, const std::string&) {
         ASSERT_EQ(mkfifo(c.spoil("game-bg.png").c_str(), 0644), 0);
     },
     usePicture, "picture refused: game-bg.png (not a regular file (a FIFO))"},
    {"LinkToDevZeroPicture",
     [](ContentCopy& c, const std::string&) {
         ASSERT_EQ(symlink("/dev/zero", c.spoil("game-bg.png").c_str()), 0);
     },
     usePicture, "picture refused: game-bg.png (not a regular file (a device))"},
    {"GifNamedPng",
     [](ContentCopy& c, const std::string&) {
         // 35 bytes: a 1 x 1 screen holding a 65535 x 65535 frame.
         writeFile(c.spoil("game-bg.png"),
                   std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                               "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00\x3b",
                               35));
     },
     usePicture, "picture refused: game-bg.png ("},
    {"HugeClick",
     [](ContentCopy& c, const std::string&) {
         writeFile(c.spoil("click.mp3"), std::string(10800000, '\0'));
     },
     useClick, "sound click.mp3 refused: too large (10800000 bytes"},
    {"TwoBillionParticles",
     [](ContentCopy& c, const std::string&) {
         writeFile(c.spoil("doneFirework.plist"),
                   particleFile("<key>maxParticles</key><real>2e9</real>\n"));
     },
     useParticles, "maxParticles 2000000000 capped to 2000"},
    {"AMillionParticles",
     [](ContentCopy& c, const std::string&) {
         writeFile(c.spoil("doneFirework.plist"),
                   particleFile("<key>maxParticles</key><integer>1000000</integer>\n"
                                "<key>emissionRate</key><real>1000000</real>\n"
                                "<key>particleLifespan</key><real>1000</real>\n"
                                "<key>duration</key><real>-1</real>\n"));
     },
     useParticles, "maxParticles 1000000 capped to 2000"},
};

void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.name;
}

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, TheGameRunsOnAndSaysWhatItRefusedAndWhy) {
    const BadFile& bad = GetParam();
    ContentCopy content;
    mx::testing::TempDir data;
    bad.make(content, data.path());
    HarnessOptions options;
    options.contentDir = content.dir.path();
    options.dataDir = data.path();
    options.quiet = true;
    options.logFile = data.file("molarix.log");
    Harness h(options);
    h.launch();
    h.step(1);
    if (bad.use) {
        bad.use(h);
    }
    h.step(1);
    ASSERT_NE(h.director().getRunningScene(), nullptr);
    EXPECT_FALSE(h.ended());
    const double before = h.time();
    h.step(0.5);
    EXPECT_GT(h.time(), before) << "the game still runs its frames";
    // The warnings as the log file has them.
    int lines = 0;
    std::string all;
    std::ifstream log(data.file("molarix.log"));
    for (std::string line; std::getline(log, line);) {
        all += line + "\n";
        lines += line.find(bad.logged) != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << all;
}

INSTANTIATE_TEST_SUITE_P(BadFiles, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A store that cannot be written still shows the child's progress, and is never
// written. The file is opened read-only the way SQLite opens a file it may not write
// (chmod would not stop root).
TEST(BadFileStoreTest, AReadOnlyStoreIsPlayedFromMemory) {
    mx::testing::TempDir data;
    {
        HarnessOptions options;
        options.dataDir = data.path();
        Harness h(options);
        h.launch();
        h.director().store().setInt("mouthNumber", 5);
    }
    const std::string file = data.file("settings.sqlite");
    const auto before = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    {
        HarnessOptions options;
        options.dataDir = data.path();
        options.quiet = true;
        options.logFile = data.file("molarix.log");
        options.storeVfs = mx::testing::registerReadOnlyVfs();
        Harness h(options);
        h.launch();
        h.step(2);
        EXPECT_TRUE(h.director().store().isReadOnly());
        EXPECT_EQ(h.director().store().getInt("mouthNumber"), 5);
        ASSERT_NE(h.director().getRunningScene(), nullptr);
    }
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(fs::file_size(file), size);
    std::ifstream log(data.file("molarix.log"));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot be written"), std::string::npos) << text;
}

}  // namespace
}  // namespace molarix::testing
