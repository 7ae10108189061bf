// Audio: sounds resolve to content paths, and every playback call is reported.
#include "engine/services/Audio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "tests/support/TempDir.h"

namespace mx {
namespace {

// `frames` MPEG-1 layer III frames (128 kbit/s, 44.1 kHz: 26 ms each) of silence.
std::string mp3(int frames) {
    // 417 is the whole length of such a frame: 144 * 128000 / 44100 = 417.9, cut to whole bytes.
    // With a wrong length the next header would not be where a parser looks for it.
    std::string frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    // The length is given because the literal holds NUL bytes, which would end it early: ten bytes
    // of tag header and the four of "tag!". The sound therefore starts behind a tag that has to be
    // skipped.
    std::string out("ID3\x03\x00\x00\x00\x00\x00\x04tag!", 14);
    for (int i = 0; i < frames; ++i) {
        out += frame;
    }
    return out;
}

class AudioTest : public ::testing::Test {
  protected:
    // The files are written first, about 1 s and 0.26 s long. The listener is set before the audio
    // exists, so that no event is missed.
    AudioTest() {
        std::ofstream(dir.file("bg.mp3")) << mp3(40);
        std::ofstream(dir.file("pop.mp3")) << mp3(10);
        log.setQuiet(true);
        sink.setListener([this](const Event& e) { events.push_back(e); });
        auto device = std::make_unique<HeadlessAudioDevice>();
        // The raw pointer is taken before the device is moved into the audio, which owns it from
        // then on; it is good only as long as the audio lives.
        headless = device.get();
        audio = std::make_unique<Audio>(std::move(device), files, log, sink);
    }

    // Turns the events of one type into "key=value" texts, with fields in the order the event
    // holds them. The expected texts in the tests depend on that order, for example "op=play
    // file=bg.mp3 loop=true".
    std::vector<std::string> described(const std::string& type) const {
        std::vector<std::string> out;
        for (const Event& e : events) {
            if (e.type != type) {
                continue;
            }
            std::string s;
            for (const auto& [k, v] : e.fields) {
                s += (s.empty() ? "" : " ") + k + "=" + v;
            }
            out.push_back(s);
        }
        return out;
    }

    // The order matters: files is built from dir, and log from sink. The audio comes last and so
    // is destroyed first, while the objects it was given still exist.
    testing::TempDir dir;
    Files files{dir.path(), dir.file("data")};
    EventSink sink;
    Log log{sink};
    std::vector<Event> events;
    HeadlessAudioDevice* headless = nullptr;
    std::unique_ptr<Audio> audio;
};

TEST_F(AudioTest, MusicAndEffectsReachTheDeviceAndAreReported) {
    audio->playBackgroundMusic("bg.mp3", true);
    // The device gets the full path, while the event keeps the name the caller used.
    EXPECT_EQ(headless->music(), dir.file("bg.mp3"));
    EXPECT_TRUE(headless->musicLoops());
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    EXPECT_EQ(described("music"),
              (std::vector<std::string>{"op=play file=bg.mp3 loop=true", "op=pause", "op=resume"}));

    unsigned id = audio->playEffect("pop.mp3");
    EXPECT_NE(id, 0u);
    ASSERT_EQ(headless->playedEffects().size(), 1u);
    EXPECT_EQ(headless->playedEffects()[0], dir.file("pop.mp3"));
    audio->pauseAllEffects();
    audio->resumeAllEffects();
    audio->stopAllEffects();
    EXPECT_EQ(described("effect"),
              std::vector<std::string>{"file=pop.mp3 id=" + std::to_string(id) + " loop=false"});
    EXPECT_EQ(described("effects"),
              (std::vector<std::string>{"op=pause_all", "op=resume_all", "op=stop_all"}));
}

// Each call is reported, so there are three effects, but the warning comes once per name: the
// second "gone.mp3" adds no line. A name that climbs out of the folder counts as missing too.
TEST_F(AudioTest, AMissingSoundIsLoggedOnceAndStillReported) {
    audio->playEffect("gone.mp3");
    audio->playEffect("gone.mp3");
    audio->playEffect("../escape.mp3");
    EXPECT_EQ(described("effect").size(), 3u);
    auto logs = described("log");
    EXPECT_EQ(logs, (std::vector<std::string>{
                        "text=[audio] missing sound: gone.mp3 level=warning",
                        "text=[audio] missing sound: ../escape.mp3 level=warning"}));
}

// Nothing decodes a sound before its length is known: each of these plays as silence
// and is refused with one line, and nothing blocks on a FIFO.
TEST_F(AudioTest, SoundsBeyondTheirBoundsAreRefusedWithTheirReason) {
    // 1200 frames of 26.1 ms are 31.3 s, just over the 30 allowed, and the message gives whole
    // seconds.
    std::ofstream(dir.file("long.mp3")) << mp3(1200);                    // 31 seconds
    std::ofstream(dir.file("huge.mp3")) << std::string(10800000, '\0');  // 10.8 MB
    std::ofstream(dir.file("text.mp3")) << "not a sound at all";
    // Explicit lengths again, since the header is full of NUL bytes.
    std::ofstream(dir.file("ok.wav"))
        << std::string("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20)
        << std::string("\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0", 16)
        << std::string("data\x10\0\0\0", 8) << std::string(16, '\0');
    // Opening a FIFO to read waits for a writer, and there is none here, so the kind of file must
    // be checked first or the test would hang.
    ASSERT_EQ(mkfifo(dir.file("fifo.mp3").c_str(), 0644), 0);
    struct Case {
        const char* file;
        const char* reason;  // empty: played
    };
    const Case cases[] = {
        {"long.mp3", "plays 31 seconds, effects at most 30"},
        {"huge.mp3", "too large (10800000 bytes, at most 1048576)"},
        {"text.mp3", "not an MP3 or WAV sound"},
        {"fifo.mp3", "not a regular file (a FIFO)"},
        {"ok.wav", ""},
        {"pop.mp3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so the log lines seen below belong to this file only.
        events.clear();
        const unsigned id = audio->playEffect(c.file);
        // The second call must be refused without another warning; the comparison below expects
        // exactly one line.
        audio->playEffect(c.file);
        EXPECT_EQ(id != 0, std::string(c.reason).empty());
        auto logs = described("log");
        if (*c.reason) {
            EXPECT_EQ(logs, std::vector<std::string>{std::string("text=[audio] sound ") + c.file +
                                                     " refused: " + c.reason + " level=warning"});
        } else {
            EXPECT_TRUE(logs.empty());
        }
    }
    // Music is streamed by the device, so only the file itself is checked.
    audio->playBackgroundMusic("fifo.mp3", true);
    // The refused music does not reach the device, which has been given none so far. The 31-second
    // file, refused as an effect, is accepted as music below.
    EXPECT_EQ(headless->music(), "");
    audio->playBackgroundMusic("long.mp3", true);
    EXPECT_EQ(headless->music(), dir.file("long.mp3"));
}

TEST_F(AudioTest, VolumeIsClampedToTheUnitRange) {
    // Pairs of the volume asked for and the one expected: 1.5 becomes 1 and -0.2 becomes 0. The
    // device must receive the clamped value as well, not just the getter.
    const float cases[][2] = {{0.4f, 0.4f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        audio->setEffectsVolume(c[0]);
        EXPECT_FLOAT_EQ(audio->effectsVolume(), c[1]);
        EXPECT_FLOAT_EQ(headless->effectsVolume(), c[1]);
    }
}

}  // namespace
}  // namespace mx
