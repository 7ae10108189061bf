/*
 * Fills a table of SDL_mixer functions from the library opened at run time. The table is all or
 * nothing: a caller that gets one can call through any of its pointers without testing them.
 */
#include "engine/backend/sdl/MixerLibrary.h"

#include "engine/backend/loader/LoadedLibrary.h"

namespace mx {

std::unique_ptr<MixerLibrary> MixerLibrary::load(std::string& error) {
    // Never closed: the mixer's decoders may keep threads and handlers of their own.
    std::optional<LoadedLibrary> lib = LoadedLibrary::open(MX_SDL_MIXER_LIBRARY, error);
    if (!lib) {
        return nullptr;
    }
    auto m = std::make_unique<MixerLibrary>();
    // The chain stops at the first name that is not found, so `error` names that one. A function
    // added to the struct needs its own entry here, or its pointer stays null in a table that
    // counts as complete.
    const bool found =
        lib->find("Mix_Init", m->init, error) && lib->find("Mix_Quit", m->quit, error) &&
        lib->find("Mix_OpenAudio", m->openAudio, error) &&
        lib->find("Mix_CloseAudio", m->closeAudio, error) &&
        lib->find("Mix_QuerySpec", m->querySpec, error) &&
        lib->find("Mix_AllocateChannels", m->allocateChannels, error) &&
        lib->find("Mix_LoadWAV_RW", m->loadWavRw, error) &&
        lib->find("Mix_FreeChunk", m->freeChunk, error) &&
        lib->find("Mix_LoadMUS_RW", m->loadMusicRw, error) &&
        lib->find("Mix_FreeMusic", m->freeMusic, error) &&
        lib->find("Mix_PlayChannel", m->playChannel, error) &&
        lib->find("Mix_HaltChannel", m->haltChannel, error) &&
        lib->find("Mix_Pause", m->pause, error) && lib->find("Mix_Resume", m->resume, error) &&
        lib->find("Mix_Volume", m->volume, error) &&
        lib->find("Mix_PlayMusic", m->playMusic, error) &&
        lib->find("Mix_HaltMusic", m->haltMusic, error) &&
        lib->find("Mix_PauseMusic", m->pauseMusic, error) &&
        lib->find("Mix_ResumeMusic", m->resumeMusic, error) &&
        lib->find("Mix_PlayingMusic", m->playingMusic, error) &&
        lib->find("Mix_PausedMusic", m->pausedMusic, error);
    // On failure the partly filled table is destroyed here; the library itself stays loaded.
    return found ? std::move(m) : nullptr;
}

}  // namespace mx
