// SdlAudio: the audio device on SDL_mixer: one music stream and 32 effect channels.
// Without a usable sound device it logs one line and stays silent.
//
// The device can be left to open later (a host opens it once its first frame is
// shown, since opening a sound server takes a while). Until then the music asked for
// is remembered, with its pausing, and starts when the device opens; an effect opens
// the device at once, so that none is lost.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/loader/LoadedLibrary.h"
#include "engine/core/Backend.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace mx {

struct MixerLibrary;

class SdlAudio final : public AudioDevice {
  public:
    static constexpr int kChannels = 32;
    enum class Opening { Now, Later };

    explicit SdlAudio(Opening opening = Opening::Now);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device if it was left for later; then plays the music asked for.
    void open();
    // False when no sound device could be opened (everything is then silent), or
    // before a device left for later is opened.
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
    // Freed with the loaded library's functions.
    using Chunk = std::unique_ptr<Mix_Chunk, FreedWith<Mix_Chunk>>;
    using Music = std::unique_ptr<_Mix_Music, FreedWith<_Mix_Music>>;
    // Music asked for before the device opened.
    struct WaitingMusic {
        std::string path;
        bool loop = false;
        bool paused = false;
    };

    bool openDevice();
    Mix_Chunk* chunk(const std::string& path);

    bool tried_ = false;  // the device was opened, or could not be
    bool open_ = false;
    std::unique_ptr<MixerLibrary> mix_;
    std::optional<WaitingMusic> waitingMusic_;
    std::optional<float> waitingVolume_;
    std::map<std::string, Chunk> chunks_;  // null: failed
    Music music_;
    std::string musicPath_;
    // Bumped on every play on a channel, so an old effect's id stops nothing.
    unsigned generation_[kChannels] = {};
};

}  // namespace mx
