/*
 * Writes a 44-byte header followed by the samples as 16-bit integers. The header carries the data
 * size, so that is worked out from the sample count before anything is written.
 */
#include "wav_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace synth {
namespace {

// Low byte first, as WAV requires, whatever the byte order of the machine.
void put16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool writeWav(const std::string& path, const Buffer& samples, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // 36 is what follows this field before the samples: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's head.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);  // size of the format chunk
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);  // bytes per second
    put16(out, 2);                // bytes per frame
    put16(out, 16);               // bits per sample
    out.write("data", 4);
    put32(out, dataBytes);
    for (float s : samples) {
        // Clamping comes before scaling, since a larger value would not fit in 16 bits.
        const float clamped = std::clamp(s, -1.0f, 1.0f);
        const auto v = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        put16(out, static_cast<std::uint16_t>(v));
    }
    if (!out) {
        error = "write failed for " + path;
        return false;
    }
    return true;
}

}  // namespace synth
