// The headless backend: no window and no sound card. The audio device plays
// nothing and remembers what would be playing; the renderer draws nothing. Tests
// and the automation driver run on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"

namespace mx {

class HeadlessAudioDevice : public AudioDevice {
  public:
    struct Effect {
        unsigned id = 0;
        std::string path;
        bool loop = false;
        bool paused = false;
    };

    void playMusic(const std::string& path, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override { volume_ = volume; }

    // The music file last played (empty once stopped) and whether it loops.
    const std::string& music() const { return music_; }
    bool musicLoops() const { return musicLoop_; }
    // Effects started and not stopped. Nothing ends by itself: there is no sound.
    const std::vector<Effect>& effects() const { return effects_; }
    // Every effect file played, in order.
    const std::vector<std::string>& playedEffects() const { return played_; }
    float effectsVolume() const { return volume_; }

  private:
    std::string music_;
    bool musicLoop_ = false;
    bool musicPaused_ = false;
    std::vector<Effect> effects_;
    std::vector<std::string> played_;
    unsigned nextId_ = 1;
    float volume_ = 1;
};

class HeadlessRenderer : public Renderer {
  public:
    void present(const RenderList& frame) override { (void)frame; }
    // There are no pixels: always fails.
    bool screenshot(const RenderList& frame, const std::string& path, std::string& error) override;
    bool drawsPixels() const override { return false; }
};

struct HeadlessOptions {
    std::string contentDir;
    std::string writableDir;
    std::optional<uint64_t> seed;
    bool quietLog = true;  // log lines reach the event sink only
};

// A director configuration on the headless audio device and renderer, with the
// given picture codec and text rasterizer.
DirectorConfig makeHeadlessConfig(const HeadlessOptions& options,
                                  std::unique_ptr<ImageCodec> images,
                                  std::unique_ptr<TextRasterizer> text);
// The same with the PNG codec and SDL_ttf text (fonts from the content folder).
DirectorConfig makeHeadlessConfig(const HeadlessOptions& options);

}  // namespace mx
