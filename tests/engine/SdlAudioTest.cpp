// SDL_mixer audio on SDL's dummy sound driver: effect ids, looping, and a machine
// without a usable sound device.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/backend/sdl/SdlAudio.h"
#include "tests/support/TempDir.h"

namespace mx {
namespace {

// A short 16-bit mono WAV of a quiet tone.
void writeWav(const std::string& path, int samples) {
    // Writes the low `bytes` bytes of `v`, lowest first, as WAV requires on any host: 22050
    // (0x5622) goes out as 0x22, 0x56.
    auto le = [](std::ofstream& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(char(v >> (8 * i)));
        }
    };
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = uint32_t(samples) * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples. 22050 samples give 44100 data bytes and 44136 here.
    le(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    le(out, 16, 4);
    le(out, 1, 2);  // PCM
    le(out, 1, 2);  // mono
    le(out, 22050, 4);
    // Bytes per second, 22050 * 2; it must agree with the 2-byte frame and 16-bit depth that
    // follow.
    le(out, 44100, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out.write("data", 4);
    le(out, dataBytes, 4);
    for (int i = 0; i < samples; ++i) {
        // The sign flips every 20 samples, a square wave of about 551 Hz. -2000 is stored as its
        // two's complement, 0xf830.
        le(out, uint32_t(int16_t((i / 20) % 2 ? 2000 : -2000)) & 0xffff, 2);
    }
}

// The channel an effect id plays on.
int channelOf(unsigned id) {
    // Ids count from 1, so id 1 is on channel 0 and ids kChannels apart share a channel. An id of
    // 0 means nothing played and would wrap round here, so tests rule it out first.
    return int((id - 1) % SdlAudio::kChannels);
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!audio.isOpen()) {
            GTEST_SKIP() << "SDL_mixer cannot open the dummy device here";
        }
        // One second of sound, long enough for an effect that does not loop to be still playing
        // when it is checked.
        writeWav(dir.file("tone.wav"), 22050);
    }
    // Declared before `audio` so that it is destroyed after it: the files outlive the player that
    // uses them.
    testing::TempDir dir;
    SdlAudio audio;
};

TEST_F(SdlAudioTest, AStaleEffectIdStopsNothing) {
    unsigned first = audio.playEffect(dir.file("tone.wav"), true);
    ASSERT_NE(first, 0u);
    audio.stopEffect(first);
    EXPECT_EQ(Mix_Playing(channelOf(first)), 0);

    unsigned second = audio.playEffect(dir.file("tone.wav"), true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    ASSERT_EQ(channelOf(second), channelOf(first)) << "the freed channel is reused";
    // Both ids map to the same channel, so the channel number alone cannot tell them apart.
    audio.stopEffect(first);
    EXPECT_EQ(Mix_Playing(channelOf(second)), 1) << "the old id must not stop the new effect";
    audio.stopEffect(second);
    EXPECT_EQ(Mix_Playing(channelOf(second)), 0);
}

TEST_F(SdlAudioTest, EffectsPauseResumeAndStopTogether) {
    unsigned a = audio.playEffect(dir.file("tone.wav"), true);
    unsigned b = audio.playEffect(dir.file("tone.wav"), false);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(channelOf(a), channelOf(b));
    audio.pauseAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 2);
    audio.resumeAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 0);
    audio.setEffectsVolume(0.5f);
    // A volume of -1 only queries; half of 128 is 64.
    EXPECT_EQ(Mix_Volume(channelOf(a), -1), MIX_MAX_VOLUME / 2);
    audio.stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioTest, MusicPlaysPausesAndResumes) {
    audio.playMusic(dir.file("tone.wav"), true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(SdlAudioTest, MissingFilesPlayNothing) {
    EXPECT_EQ(audio.playEffect(dir.file("missing.mp3"), false), 0u);
    audio.playMusic(dir.file("missing.mp3"), true);
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.stopEffect(12345);  // an id never handed out
}

// A device left to open later, as the desktop host opens it after its first frame.
class SdlAudioLaterTest : public ::testing::Test {
  protected:
    void SetUp() override { writeWav(dir.file("tone.wav"), 22050); }
    testing::TempDir dir;
    // The device is still closed in SetUp, so each test decides about skipping after its own
    // attempt to open it.
    SdlAudio audio{SdlAudio::Opening::Later};
};

TEST_F(SdlAudioLaterTest, MusicAskedForEarlyStartsWhenTheDeviceOpensWithItsPause) {
    audio.playMusic(dir.file("tone.wav"), true);
    EXPECT_FALSE(audio.isOpen());
    EXPECT_TRUE(audio.isMusicPlaying()) << "as far as the game can tell";
    audio.pauseMusic();
    audio.setEffectsVolume(0.5f);
    audio.open();
    if (!audio.isOpen()) {
        GTEST_SKIP() << "SDL_mixer cannot open the dummy device here";
    }
    // SDL_mixer counts paused music as playing, so this and the next check together show it was
    // started and then held.
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_PausedMusic(), 1) << "paused while it waited, so it stays paused";
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
}

TEST_F(SdlAudioLaterTest, AnEffectOpensTheDeviceAtOnceAndPlays) {
    const unsigned id = audio.playEffect(dir.file("tone.wav"), true);
    // Checked before the id, which is 0 when no device could be opened.
    if (!audio.isOpen()) {
        GTEST_SKIP() << "SDL_mixer cannot open the dummy device here";
    }
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Mix_Playing(channelOf(id)), 1);
    audio.open();  // already open: changes nothing
    EXPECT_EQ(Mix_Playing(channelOf(id)), 1);
}

TEST(SdlAudioWithoutDevice, StaysSilentInsteadOfFailing) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // Constructed after the driver name is set, since the constructor tries the device; the
        // scope ends before the name is restored.
        SdlAudio audio;
        EXPECT_FALSE(audio.isOpen());
        audio.playMusic("/nonexistent/music.mp3", true);
        EXPECT_FALSE(audio.isMusicPlaying());
        EXPECT_EQ(audio.playEffect("/nonexistent/click.mp3", false), 0u);
        audio.pauseAllEffects();
        audio.resumeAllEffects();
        audio.stopAllEffects();
        audio.setEffectsVolume(1);
    }
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        // A variable that was absent is removed again, not left empty, so later tests in this
        // process see the environment they started with.
        unsetenv("SDL_AUDIODRIVER");
    }
}

}  // namespace
}  // namespace mx
