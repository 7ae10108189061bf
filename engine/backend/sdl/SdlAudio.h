// SdlAudio: the audio device on SDL_mixer: one music stream and 32 effect channels.
// Without a usable sound device it logs one line and stays silent.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Backend.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace mx {

class SdlAudio final : public AudioDevice {
  public:
    static constexpr int kChannels = 32;

    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // False when no sound device could be opened (everything is then silent).
    bool isOpen() const { return open_; }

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
    void setEffectsVolume(float volume) override;

  private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* c) const;
    };
    struct MusicDeleter {
        void operator()(_Mix_Music* m) const;
    };

    Mix_Chunk* chunk(const std::string& path);

    bool open_ = false;
    bool warnedLoad_ = false;
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> chunks_;  // null: failed
    std::unique_ptr<_Mix_Music, MusicDeleter> music_;
    std::string musicPath_;
    // Bumped on every play on a channel, so an old effect's id stops nothing.
    unsigned generation_[kChannels] = {};
};

}  // namespace mx
