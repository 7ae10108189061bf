// Audio: background music and sound effects by content file name, played through
// an audio device; reports music and effect playback to the event sink. A missing
// file is logged once; the call is still reported and nothing fails. Sounds are
// outside input: an effect longer than kMaxEffectSeconds (read from its frame
// headers, before anything decodes it) or a file that is not a regular file within
// its size bound is refused with one log line and plays as silence.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/Events.h"

namespace mx {

class Files;
class Log;

class Audio {
  public:
    static constexpr double kMaxEffectSeconds = 30;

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
    // The full content path of a sound that may be played; empty (and logged once)
    // for a missing, unsafe or refused one.
    std::string resolve(const std::string& file, bool effect);
    // Why a file may not be played (empty when it may).
    std::string refusal(const std::string& file, bool effect) const;
    std::unique_ptr<AudioDevice> device_;
    Files& files_;
    Log& log_;
    const EventSink& events_;
    float volume_ = 1;
    // "effect:" or "music:" and the file -> why it is refused ("" when playable)
    std::map<std::string, std::string> verdicts_;
};

}  // namespace mx
