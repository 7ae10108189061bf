/*
 * Plays music and effects through SDL_mixer, called through a table of functions that is loaded
 * with the device. Two flags steer the calls: until opening has been tried, music and volume
 * requests are stored; afterwards they go to the mixer if the device opened and are dropped if
 * not. open() makes that switch once and replays what was stored through the same public methods.
 * Decoded effects are cached by path, while one music stream is held at a time.
 */
#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/backend/sdl/MixerLibrary.h"
#include "engine/services/Audio.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace mx {

SdlAudio::SdlAudio(Opening opening) {
    if (opening == Opening::Now) {
        open();
    }
}

SdlAudio::~SdlAudio() {
    // Nothing to undo: openDevice() has already taken back its own steps if it failed.
    if (!open_) {
        return;
    }
    mix_->haltChannel(-1);
    mix_->haltMusic();
    // Chunks and music are freed while the mixer is still up. Left to the members' own
    // destructors, they would be freed after it had been closed.
    chunks_.clear();
    music_.reset();
    mix_->closeAudio();
    mix_->quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::open() {
    if (tried_) {
        return;
    }
    // Set before the stored requests are replayed, since playMusic() and setEffectsVolume() would
    // otherwise store them again. It also makes a failed opening final.
    tried_ = true;
    open_ = openDevice();
    if (!open_) {
        return;
    }
    if (waitingVolume_) {
        setEffectsVolume(*waitingVolume_);
    }
    if (std::optional<WaitingMusic> music = std::move(waitingMusic_)) {
        // An optional that was moved from still holds a value, and pauseMusic() and
        // isMusicPlaying() look at it first, so it has to be emptied before the replay.
        waitingMusic_.reset();
        playMusic(music->path, music->loop);
        if (music->paused) {
            pauseMusic();
        }
    }
}

bool SdlAudio::openDevice() {
    std::string error;
    mix_ = MixerLibrary::load(error);
    if (!mix_) {
        logWarning("[audio] no sound (" + error + "); playing silently");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("[audio] no sound (SDL audio: ") + SDL_GetError() +
                   "); playing silently");
        return false;
    }
    mix_->init(MIX_INIT_MP3);
    // A buffer of 1024 frames at 44100 Hz is about 23 ms of sound.
    if (mix_->openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logWarning(std::string("[audio] no sound device (") + Mix_GetError() +
                   "); playing silently");
        mix_->quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mix_->allocateChannels(kChannels);
    return true;
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    if (!tried_) {
        waitingMusic_ = WaitingMusic{path, loop, false};
        return;
    }
    if (!open_) {
        return;
    }
    // The same path again reuses the loaded music and starts it from the beginning. After a failed
    // load `music_` is null, so the file is tried again.
    if (!music_ || path != musicPath_) {
        mix_->haltMusic();
        music_.reset();
        musicPath_ = path;
        // Streamed from a checked, regular file: never read whole, never a FIFO.
        std::string error;
        InputFile file = openInputFile(path, limits::kMusicBytes, error);
        std::FILE* stream = file ? ::fdopen(file.fd, "rb") : nullptr;
        // The descriptor passes from `file` to the stream and then to `rw`, and each step has one
        // owner. If the last step fails, the stream is closed by hand below.
        if (stream) {
            file.release();
        }
        SDL_RWops* rw = stream ? SDL_RWFromFP(stream, SDL_TRUE) : nullptr;
        if (stream && !rw) {
            std::fclose(stream);
        }
        // The 1 hands `rw` to the mixer, which closes it with the music, or at once if loading
        // fails.
        music_ = Music(rw ? mix_->loadMusicRw(rw, 1) : nullptr, {mix_->freeMusic});
        if (!music_) {
            logWarning("[audio] cannot load music " + path + ": " +
                       (error.empty() ? Mix_GetError() : error));
            return;
        }
    }
    // For Mix_PlayMusic, -1 loops forever and 1 plays once.
    mix_->playMusic(music_.get(), loop ? -1 : 1);
}

void SdlAudio::pauseMusic() {
    if (waitingMusic_) {
        waitingMusic_->paused = true;
    } else if (open_) {
        mix_->pauseMusic();
    }
}

void SdlAudio::resumeMusic() {
    if (waitingMusic_) {
        waitingMusic_->paused = false;
    } else if (open_) {
        mix_->resumeMusic();
    }
}

void SdlAudio::stopMusic() {
    waitingMusic_.reset();
    if (open_) {
        mix_->haltMusic();
    }
}

bool SdlAudio::isMusicPlaying() const {
    if (waitingMusic_) {
        return !waitingMusic_->paused;  // it starts as soon as the device is open
    }
    return open_ && mix_->playingMusic() != 0 && mix_->pausedMusic() == 0;
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) {
        return it->second.get();
    }
    // Bounded in bytes here and in playing time by Audio, before anything decodes it.
    std::string error;
    auto bytes = readInputFile(path, limits::kEffectBytes, error);
    // The bytes are not copied, so they have to stay alive until the load below has decoded them.
    SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes->data(), int(bytes->size())) : nullptr;
    Chunk loaded(rw ? mix_->loadWavRw(rw, 1) : nullptr, {mix_->freeChunk});
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (loaded && mix_->querySpec(&rate, &format, &channels) != 0) {
        // The decoded length is in the device's format: 44100 Hz, 2 channels and 16 bits make
        // 176400 bytes a second.
        const double bytesPerSecond = double(rate) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        if (loaded->alen > bytesPerSecond * Audio::kMaxEffectSeconds) {
            loaded.reset();
            error = "decodes to more than " + std::to_string(int(Audio::kMaxEffectSeconds)) +
                    " seconds";
        }
    }
    if (!loaded) {
        logWarning("[audio] cannot load effect " + path + ": " +
                   (error.empty() ? Mix_GetError() : error));
    }
    Mix_Chunk* raw = loaded.get();
    // A failure is stored too, as null, so a broken file is read and logged once and not at every
    // play.
    chunks_.emplace(path, std::move(loaded));
    return raw;
}

// An id is (generation * kChannels + channel + 1), never 0.
unsigned SdlAudio::playEffect(const std::string& path, bool loop) {
    open();  // an effect does not wait for a device left for later
    if (!open_) {
        return 0;
    }
    Mix_Chunk* c = chunk(path);
    if (c == nullptr) {
        return 0;
    }
    // For a channel the number counts repeats, so 0 plays once, unlike the 1 that music takes.
    int channel = mix_->playChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        return 0;  // every channel busy
    }
    // The first play on channel 3 has generation 1 and gets the id 1 * 32 + 3 + 1 = 36.
    unsigned generation = ++generation_[channel];
    return generation * kChannels + unsigned(channel) + 1;
}

void SdlAudio::stopEffect(unsigned id) {
    if (!open_ || id == 0) {
        return;
    }
    // Undoes the sum in playEffect(): for 36, 35 % 32 is channel 3 and 35 / 32 is generation 1.
    // Once channel 3 has been played on again its generation is 2, and 36 no longer stops
    // anything.
    const int channel = int((id - 1) % kChannels);
    if (generation_[channel] == (id - 1) / kChannels) {
        mix_->haltChannel(channel);
    }
}

void SdlAudio::stopAllEffects() {
    if (open_) {
        mix_->haltChannel(-1);
    }
}

void SdlAudio::pauseAllEffects() {
    if (open_) {
        mix_->pause(-1);
    }
}

void SdlAudio::resumeAllEffects() {
    if (open_) {
        mix_->resume(-1);
    }
}

void SdlAudio::setEffectsVolume(float volume) {
    if (!tried_) {
        waitingVolume_ = volume;
    } else if (open_) {
        // Scaled to the mixer's range of 0 to 128: 0.5 becomes 64, and 1.5 is clamped to 128. The
        // -1 sets every channel.
        mix_->volume(-1, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }
}

}  // namespace mx
