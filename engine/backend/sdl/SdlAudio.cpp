#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/services/Audio.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace mx {

void SdlAudio::ChunkDeleter::operator()(Mix_Chunk* c) const {
    Mix_FreeChunk(c);
}
void SdlAudio::MusicDeleter::operator()(_Mix_Music* m) const {
    Mix_FreeMusic(m);
}

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("[audio] no sound (SDL audio: ") + SDL_GetError() +
                   "); playing silently");
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logWarning(std::string("[audio] no sound device (") + Mix_GetError() +
                   "); playing silently");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) {
        return;
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    chunks_.clear();
    music_.reset();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    if (!open_) {
        return;
    }
    if (!music_ || path != musicPath_) {
        Mix_HaltMusic();
        music_.reset();
        musicPath_ = path;
        // Streamed from a checked, regular file: never read whole, never a FIFO.
        std::string error;
        InputFile file = openInputFile(path, limits::kMusicBytes, error);
        std::FILE* stream = file ? ::fdopen(file.fd, "rb") : nullptr;
        if (stream) {
            file.release();
        }
        SDL_RWops* rw = stream ? SDL_RWFromFP(stream, SDL_TRUE) : nullptr;
        if (stream && !rw) {
            std::fclose(stream);
        }
        music_.reset(rw ? Mix_LoadMUS_RW(rw, 1) : nullptr);
        if (!music_) {
            logWarning("[audio] cannot load music " + path + ": " +
                       (error.empty() ? Mix_GetError() : error));
            return;
        }
    }
    // For Mix_PlayMusic, -1 loops forever and 1 plays once.
    Mix_PlayMusic(music_.get(), loop ? -1 : 1);
}

void SdlAudio::pauseMusic() {
    if (open_) {
        Mix_PauseMusic();
    }
}

void SdlAudio::resumeMusic() {
    if (open_) {
        Mix_ResumeMusic();
    }
}

void SdlAudio::stopMusic() {
    if (open_) {
        Mix_HaltMusic();
    }
}

bool SdlAudio::isMusicPlaying() const {
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) {
        return it->second.get();
    }
    // Bounded in bytes here and in playing time by Audio, before anything decodes it.
    std::string error;
    auto bytes = readInputFile(path, limits::kEffectBytes, error);
    SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes->data(), int(bytes->size())) : nullptr;
    std::unique_ptr<Mix_Chunk, ChunkDeleter> loaded(rw ? Mix_LoadWAV_RW(rw, 1) : nullptr);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (loaded && Mix_QuerySpec(&rate, &format, &channels) != 0) {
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
    chunks_.emplace(path, std::move(loaded));
    return raw;
}

// An id is (generation * kChannels + channel + 1), never 0.
unsigned SdlAudio::playEffect(const std::string& path, bool loop) {
    if (!open_) {
        return 0;
    }
    Mix_Chunk* c = chunk(path);
    if (c == nullptr) {
        return 0;
    }
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        return 0;  // every channel busy
    }
    unsigned generation = ++generation_[channel];
    return generation * kChannels + unsigned(channel) + 1;
}

void SdlAudio::stopEffect(unsigned id) {
    if (!open_ || id == 0) {
        return;
    }
    const int channel = int((id - 1) % kChannels);
    if (generation_[channel] == (id - 1) / kChannels) {
        Mix_HaltChannel(channel);
    }
}

void SdlAudio::stopAllEffects() {
    if (open_) {
        Mix_HaltChannel(-1);
    }
}

void SdlAudio::pauseAllEffects() {
    if (open_) {
        Mix_Pause(-1);
    }
}

void SdlAudio::resumeAllEffects() {
    if (open_) {
        Mix_Resume(-1);
    }
}

void SdlAudio::setEffectsVolume(float volume) {
    if (open_) {
        Mix_Volume(-1, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }
}

}  // namespace mx
