// Sound in the browser: effects through Web Audio (the browser decodes the MP3s from
// the content package), the music as a looping audio element. The browser lets sound
// start only after the player's first touch; what plays before that is silent.
#pragma once

#include <string>

#include "engine/core/Backend.h"

namespace mx {

class WebAudio final : public AudioDevice {
  public:
    WebAudio();
    void playMusic(const std::string& path, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    bool isMusicPlaying() const override { return musicPlaying_; }
    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

  private:
    unsigned nextId_ = 1;
    bool musicPlaying_ = false;
};

}  // namespace mx
