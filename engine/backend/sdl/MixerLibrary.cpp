#include "engine/backend/sdl/MixerLibrary.h"

#include <dlfcn.h>

namespace mx {

namespace {

template <typename F>
bool find(void* library, const char* name, F& out, std::string& error) {
    out = reinterpret_cast<F>(dlsym(library, name));
    if (out == nullptr) {
        error = std::string("SDL_mixer has no ") + name;
    }
    return out != nullptr;
}

}  // namespace

std::unique_ptr<MixerLibrary> MixerLibrary::load(std::string& error) {
    // Never closed: the mixer's decoders may keep threads and handlers of their own.
    void* library = dlopen(MX_SDL_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why ? why : "cannot load " MX_SDL_MIXER_LIBRARY;
        return nullptr;
    }
    auto m = std::make_unique<MixerLibrary>();
    const bool found = find(library, "Mix_Init", m->init, error) &&
                       find(library, "Mix_Quit", m->quit, error) &&
                       find(library, "Mix_OpenAudio", m->openAudio, error) &&
                       find(library, "Mix_CloseAudio", m->closeAudio, error) &&
                       find(library, "Mix_QuerySpec", m->querySpec, error) &&
                       find(library, "Mix_AllocateChannels", m->allocateChannels, error) &&
                       find(library, "Mix_LoadWAV_RW", m->loadWavRw, error) &&
                       find(library, "Mix_FreeChunk", m->freeChunk, error) &&
                       find(library, "Mix_LoadMUS_RW", m->loadMusicRw, error) &&
                       find(library, "Mix_FreeMusic", m->freeMusic, error) &&
                       find(library, "Mix_PlayChannel", m->playChannel, error) &&
                       find(library, "Mix_HaltChannel", m->haltChannel, error) &&
                       find(library, "Mix_Pause", m->pause, error) &&
                       find(library, "Mix_Resume", m->resume, error) &&
                       find(library, "Mix_Volume", m->volume, error) &&
                       find(library, "Mix_PlayMusic", m->playMusic, error) &&
                       find(library, "Mix_HaltMusic", m->haltMusic, error) &&
                       find(library, "Mix_PauseMusic", m->pauseMusic, error) &&
                       find(library, "Mix_ResumeMusic", m->resumeMusic, error) &&
                       find(library, "Mix_PlayingMusic", m->playingMusic, error) &&
                       find(library, "Mix_PausedMusic", m->pausedMusic, error);
    return found ? std::move(m) : nullptr;
}

}  // namespace mx
