/*
 * Plays music and effects through the owned device once a name has passed a check whose outcome is
 * remembered. A play call goes through resolve, which asks refusal the first time a name is used
 * in that role and keeps the verdict in verdicts_ for the life of the object. An empty path from
 * resolve means the device is not asked to play, yet the event is emitted either way, so the sink
 * records requests and not successes. Pause, resume and stop calls go straight to the device.
 */
#include "engine/services/Audio.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/SoundCheck.h"

namespace mx {

Audio::Audio(std::unique_ptr<AudioDevice> device, Files& files, Log& log, const EventSink& events)
    : device_(std::move(device)), files_(files), log_(log), events_(events) {
}

// An empty result means playable, so a failing branch has to return some text. The costly steps
// come last: the bytes are read only within the size bound, and the duration is worked out from
// them.
std::string Audio::refusal(const std::string& file, bool effect) const {
    std::string path = files_.contentPath(file);
    if (path.empty()) {
        return "missing";
    }
    std::string error;
    if (!effect) {
        // Music is streamed by the device: only the file itself is checked here.
        InputFile music = openInputFile(path, limits::kMusicBytes, error);
        return music ? std::string() : error;
    }
    auto bytes = readInputFile(path, limits::kEffectBytes, error);
    if (!bytes) {
        return error;
    }
    auto seconds = soundSeconds(*bytes, error);
    if (!seconds) {
        return error;
    }
    if (*seconds > kMaxEffectSeconds) {
        char text[96];
        std::snprintf(text, sizeof text, "plays %.0f seconds, effects at most %.0f", *seconds,
                      kMaxEffectSeconds);
        return text;
    }
    return {};
}

std::string Audio::resolve(const std::string& file, bool effect) {
    // One file can be asked for in both roles under different limits, so the prefix keeps the two
    // verdicts apart.
    const std::string key = (effect ? "effect:" : "music:") + file;
    auto it = verdicts_.find(key);
    if (it == verdicts_.end()) {
        // Logging sits inside this branch, which gives one line per key. A file that turns up
        // later stays refused.
        it = verdicts_.emplace(key, refusal(file, effect)).first;
        if (it->second == "missing") {
            log_.warn("[audio] missing sound: " + file);
        } else if (!it->second.empty()) {
            log_.warn("[audio] sound " + file + " refused: " + it->second);
        }
    }
    return it->second.empty() ? files_.contentPath(file) : std::string();
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = resolve(file, false);
    if (!path.empty()) {
        device_->playMusic(path, loop);
    }
    events_.emit("music", {{"op", "play"}, {"file", file}, {"loop", loop ? "true" : "false"}});
}

void Audio::pauseBackgroundMusic() {
    device_->pauseMusic();
    events_.emit("music", {{"op", "pause"}});
}

void Audio::resumeBackgroundMusic() {
    device_->resumeMusic();
    events_.emit("music", {{"op", "resume"}});
}

void Audio::stopBackgroundMusic() {
    device_->stopMusic();
}

bool Audio::isBackgroundMusicPlaying() const {
    return device_->isMusicPlaying();
}

unsigned Audio::playEffect(const std::string& file, bool loop) {
    std::string path = resolve(file, true);
    // Id 0 marks a refused sound, for which the device is never called.
    unsigned id = path.empty() ? 0 : device_->playEffect(path, loop);
    events_.emit("effect",
                 {{"file", file}, {"id", std::to_string(id)}, {"loop", loop ? "true" : "false"}});
    return id;
}

void Audio::stopEffect(unsigned id) {
    device_->stopEffect(id);
}

void Audio::stopAllEffects() {
    device_->stopAllEffects();
    events_.emit("effects", {{"op", "stop_all"}});
}

void Audio::pauseAllEffects() {
    device_->pauseAllEffects();
    events_.emit("effects", {{"op", "pause_all"}});
}

void Audio::resumeAllEffects() {
    device_->resumeAllEffects();
    events_.emit("effects", {{"op", "resume_all"}});
}

void Audio::setEffectsVolume(float volume) {
    // NaN counts as silence.
    volume_ = volume >= 0 ? (volume > 1 ? 1.0f : volume) : 0.0f;
    // The device gets the clamped value, so 1.5 arrives as 1 and -0.2 as 0.
    device_->setEffectsVolume(volume_);
}

}  // namespace mx
