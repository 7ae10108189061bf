#include "sounds.hpp"

#include <iterator>

namespace synth {
namespace {

// Levels: every effect as loud as the others; the loops that run while a tool is held a
// little softer, and the music under everything else softer still.
constexpr SoundSpec kSounds[] = {
    {"click", click, SoundKind::OneShot, -16.0},
    {"typewriter", typewriterKey, SoundKind::OneShot, -16.0},
    {"chimes_roll", chimesRoll, SoundKind::OneShot, -16.0},
    {"brush", brushScrub, SoundKind::OneShot, -16.0},
    {"pin-Scratcher", waterSpray, SoundKind::OneShot, -16.0},
    {"injection", softSuck, SoundKind::OneShot, -16.0},
    {"greenDirtRemover", dirtScrape, SoundKind::OneShot, -16.0},
    {"energizedTrim", energisingHum, SoundKind::OneShot, -16.0},
    {"motor", drillMotorLoop, SoundKind::Loop, -17.0},
    {"Machine1", laserHumLoop, SoundKind::Loop, -17.0},
    {"clipPlacing", clipSnap, SoundKind::OneShot, -16.0},
    {"PasteCream", pasteSqueeze, SoundKind::OneShot, -16.0},
    {"ballPlacing", ballClick, SoundKind::OneShot, -16.0},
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
