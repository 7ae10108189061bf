// Audio: sounds resolve to content paths, and every playback call is reported.
#include "engine/services/Audio.h"

#include <gtest/gtest.h>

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

class AudioTest : public ::testing::Test {
  protected:
    AudioTest() {
        std::ofstream(dir.file("bg.mp3")) << "mp3";
        std::ofstream(dir.file("pop.mp3")) << "mp3";
        log.setQuiet(true);
        sink.setListener([this](const Event& e) { events.push_back(e); });
        auto device = std::make_unique<HeadlessAudioDevice>();
        headless = device.get();
        audio = std::make_unique<Audio>(std::move(device), files, log, sink);
    }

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

TEST_F(AudioTest, AMissingSoundIsLoggedOnceAndStillReported) {
    audio->playEffect("gone.mp3");
    audio->playEffect("gone.mp3");
    audio->playEffect("../escape.mp3");
    EXPECT_EQ(described("effect").size(), 3u);
    auto logs = described("log");
    EXPECT_EQ(logs, (std::vector<std::string>{"text=[audio] missing sound: gone.mp3",
                                              "text=[audio] missing sound: ../escape.mp3"}));
}

TEST_F(AudioTest, VolumeIsClampedToTheUnitRange) {
    const float cases[][2] = {{0.4f, 0.4f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        audio->setEffectsVolume(c[0]);
        EXPECT_FLOAT_EQ(audio->effectsVolume(), c[1]);
        EXPECT_FLOAT_EQ(headless->effectsVolume(), c[1]);
    }
}

}  // namespace
}  // namespace mx
