// SoundCheck: how long a sound file plays, read from its frame headers before
// anything decodes it, so that a small file cannot unpack into gigabytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx {

// Seconds of sound in an MP3 (ID3 tags skipped; every frame header counted, so a
// decoder cannot find more) or a WAV file; none, with `error` set, for anything else.
std::optional<double> soundSeconds(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace mx
