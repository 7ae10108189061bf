// The game's sounds: one function per sound, and the table that names them.
#pragma once

#include <string_view>

#include "dsp.hpp"

namespace synth {

// Interface sounds (effects_ui.cpp).
Buffer click();
Buffer typewriterKey();
Buffer chimesRoll();

// Cleaning and bleaching tools (effects_cleaning.cpp).
Buffer brushScrub();
Buffer waterSpray();
Buffer softSuck();
Buffer dirtScrape();
Buffer energisingHum();

// Drilling-screen loops (effects_drill.cpp).
Buffer drillMotorLoop();
Buffer laserHumLoop();

// Braces fitting (effects_braces.cpp).
Buffer clipSnap();
Buffer pasteSqueeze();
Buffer ballClick();

// Background tune (music.cpp).
Buffer gameplayMusic();

enum class SoundKind { OneShot, Loop };

struct SoundSpec {
    std::string_view name;  // file name without ".mp3"
    Buffer (*make)();
    SoundKind kind;
    double loudnessDb;  // target of the loudest 50 ms window
};

// Every sound the game loads, in one table.
const SoundSpec* findSound(std::string_view name);
const SoundSpec* soundsBegin();
const SoundSpec* soundsEnd();

}  // namespace synth
