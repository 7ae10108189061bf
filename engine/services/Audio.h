// Audio: background music and sound effects by content file name, played through
// an audio device; reports music and effect playback to the event sink. A missing
// file is logged once; the call is still reported and nothing fails.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/Events.h"

namespace mx {

class Files;
class Log;

class Audio {
  public:
    Audio(std::unique_ptr<AudioDevice> device, Files& files, Log& log, const EventSink& events);
    void playBackgroundMusic(const std::string& file, bool loop);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    unsigned playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Requests are clamped to 0..1.
    void setEffectsVolume(float volume);
    float effectsVolume() const { return volume_; }
    AudioDevice& device() { return *device_; }

  private:
    // The full content path of a sound; logs a missing file once. Empty for unsafe names.
    std::string resolve(const std::string& file);
    std::unique_ptr<AudioDevice> device_;
    Files& files_;
    Log& log_;
    const EventSink& events_;
    float volume_ = 1;
    std::set<std::string> reportedMissing_;
};

}  // namespace mx
