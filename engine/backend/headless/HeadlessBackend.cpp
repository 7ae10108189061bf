/*
 * Keeps a record of the audio calls in place of sound, and builds a director configuration around
 * that record and a renderer without pixels. Music is a path with a paused flag, where an empty
 * path means none. Effects go into two lists: one of those still running, which the stop calls
 * shorten, and a full history, which they leave alone. No file is opened by the audio device, so a
 * path that does not exist is recorded like any other.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "engine/backend/codecs/Codecs.h"

namespace mx {

// ---- audio ----

void HeadlessAudioDevice::playMusic(const std::string& path, bool loop) {
    music_ = path;
    musicLoop_ = loop;
    musicPaused_ = false;
}

void HeadlessAudioDevice::pauseMusic() {
    if (!music_.empty()) {
        musicPaused_ = true;
    }
}

void HeadlessAudioDevice::resumeMusic() {
    musicPaused_ = false;
}

void HeadlessAudioDevice::stopMusic() {
    music_.clear();
    // The loop flag is left as it was, so musicLoops() still answers for the last music played.
    musicPaused_ = false;
}

bool HeadlessAudioDevice::isMusicPlaying() const {
    return !music_.empty() && !musicPaused_;
}

// Ids count up from 1 and belong to a play, not to a file: the same path played twice gives two
// entries that are stopped separately.
unsigned HeadlessAudioDevice::playEffect(const std::string& path, bool loop) {
    unsigned id = nextId_++;
    effects_.push_back({id, path, loop, false});
    played_.push_back(path);
    return id;
}

void HeadlessAudioDevice::stopEffect(unsigned id) {
    // An id that is unknown or already stopped matches nothing and changes nothing.
    effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                  [id](const Effect& e) { return e.id == id; }),
                   effects_.end());
}

void HeadlessAudioDevice::stopAllEffects() {
    effects_.clear();
}

void HeadlessAudioDevice::pauseAllEffects() {
    // Touches only the effects running now; one started later begins unpaused.
    for (Effect& e : effects_) {
        e.paused = true;
    }
}

void HeadlessAudioDevice::resumeAllEffects() {
    for (Effect& e : effects_) {
        e.paused = false;
    }
}

// ---- renderer ----

bool HeadlessRenderer::screenshot(const RenderList& /*frame*/, const std::string& /*path*/,
                                  std::string& error) {
    error = "the headless renderer has no pixels; use the SDL renderer for screenshots";
    return false;
}

// ---- configuration ----

DirectorConfig makeHeadlessConfig(const HeadlessOptions& options,
                                  std::unique_ptr<ImageCodec> images,
                                  std::unique_ptr<TextRasterizer> text) {
    DirectorConfig config;
    config.contentDir = options.contentDir;
    config.writableDir = options.writableDir;
    config.seed = options.seed;
    config.quietLog = options.quietLog;
    config.audio = std::make_unique<HeadlessAudioDevice>();
    config.images = std::move(images);
    config.text = std::move(text);
    config.renderer = std::make_unique<HeadlessRenderer>();
    return config;
}

DirectorConfig makeHeadlessConfig(const HeadlessOptions& options) {
    // The content folder serves twice: as the director's own and as the rasterizer's source of
    // fonts.
    return makeHeadlessConfig(options, makePngCodec(), makeTtfTextRasterizer(options.contentDir));
}

}  // namespace mx
