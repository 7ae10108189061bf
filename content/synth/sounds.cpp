#include "sounds.hpp"

#include <iterator>

namespace synth {
namespace {

// Levels: interface sounds a little forward, tool sounds even, loops and music quieter because
// they play for a long time under everything else.
constexpr SoundSpec kSounds[] = {
    {"click", click, SoundKind::OneShot, -12.0},
    {"typewriter", typewriterKey, SoundKind::OneShot, -16.0},
    {"chimes_roll", chimesRoll, SoundKind::OneShot, -14.0},
    {"brush", brushScrub, SoundKind::OneShot, -17.0},
    {"pin-Scratcher", waterSpray, SoundKind::OneShot, -17.0},
    {"injection", softSuck, SoundKind::OneShot, -16.0},
    {"greenDirtRemover", dirtScrape, SoundKind::OneShot, -16.0},
    {"energizedTrim", energisingHum, SoundKind::OneShot, -15.0},
    {"motor", drillMotorLoop, SoundKind::Loop, -19.0},
    {"Machine1", laserHumLoop, SoundKind::Loop, -19.0},
    {"clipPlacing", clipSnap, SoundKind::OneShot, -14.0},
    {"PasteCream", pasteSqueeze, SoundKind::OneShot, -15.0},
    {"ballPlacing", ballClick, SoundKind::OneShot, -14.0},
    {"gameplay_music", gameplayMusic, SoundKind::Loop, -19.0},
};

}  // namespace

const SoundSpec* soundsBegin() {
    return std::begin(kSounds);
}
const SoundSpec* soundsEnd() {
    return std::end(kSounds);
}

const SoundSpec* findSound(std::string_view name) {
    for (const SoundSpec& s : kSounds) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

}  // namespace synth
