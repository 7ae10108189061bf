// MixerLibrary: SDL_mixer, loaded when the sound device is opened rather than when
// the program starts. The library pulls in a long chain of decoders and synthesisers
// whose loading would otherwise delay the first frame.
#pragma once

#include <SDL_mixer.h>

#include <memory>
#include <string>

namespace mx {

struct MixerLibrary {
    // Loads the library and finds every function below; null with `error` otherwise.
    // The library stays loaded for the rest of the process.
    static std::unique_ptr<MixerLibrary> load(std::string& error);

    decltype(&::Mix_Init) init = nullptr;
    decltype(&::Mix_Quit) quit = nullptr;
    decltype(&::Mix_OpenAudio) openAudio = nullptr;
    decltype(&::Mix_CloseAudio) closeAudio = nullptr;
    decltype(&::Mix_QuerySpec) querySpec = nullptr;
    decltype(&::Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&::Mix_LoadWAV_RW) loadWavRw = nullptr;
    decltype(&::Mix_FreeChunk) freeChunk = nullptr;
    decltype(&::Mix_LoadMUS_RW) loadMusicRw = nullptr;
    decltype(&::Mix_FreeMusic) freeMusic = nullptr;
    decltype(&::Mix_PlayChannel) playChannel = nullptr;
    decltype(&::Mix_HaltChannel) haltChannel = nullptr;
    decltype(&::Mix_Pause) pause = nullptr;
    decltype(&::Mix_Resume) resume = nullptr;
    decltype(&::Mix_Volume) volume = nullptr;
    decltype(&::Mix_PlayMusic) playMusic = nullptr;
    decltype(&::Mix_HaltMusic) haltMusic = nullptr;
    decltype(&::Mix_PauseMusic) pauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) resumeMusic = nullptr;
    decltype(&::Mix_PlayingMusic) playingMusic = nullptr;
    decltype(&::Mix_PausedMusic) pausedMusic = nullptr;
};

}  // namespace mx
