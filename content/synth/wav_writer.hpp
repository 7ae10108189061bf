// Writes mono 16-bit PCM WAV files, the input format of the MP3 encoder.
#pragma once

#include <string>

#include "dsp.hpp"

namespace synth {

// Writes `samples` (nominally in [-1, 1], clamped) as a mono 16-bit WAV at kSampleRate.
// Returns false and leaves an error text in `error` when the file cannot be written.
[[nodiscard]] bool writeWav(const std::string& path, const Buffer& samples, std::string& error);

}  // namespace synth
