/*
 * Works out how long a sound lasts from its headers, without decoding any audio. soundSeconds()
 * looks at the first 12 bytes and hands the data to one of two readers. The WAV reader walks the
 * chunks and divides the data size by the byte rate; the MP3 reader adds up the durations of the
 * frames it finds. Failure is an empty optional with the reason in `error`.
 */
#include "engine/services/SoundCheck.h"

#include <cstring>

namespace mx {

namespace {

// Gives the same value on any host byte order: 44 AC 00 00 is 44100. Each byte is widened before
// its shift, so the top one cannot run into an int's sign bit.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<double> wavSeconds(const std::vector<uint8_t>& b, std::string& error) {
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint8_t* chunk = b.data() + at;
        const uint64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= b.size()) {
            byteRate = le32(chunk + 8 + 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format chunk has to come before the data, since the walk ends here: 176400 bytes
            // at 88200 per second are 2 seconds.
            if (byteRate == 0) {
                error = "a WAV file without a usable format";
                return std::nullopt;
            }
            return double(size) / byteRate;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 advances
        // 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    error = "a WAV file without sound data";
    return std::nullopt;
}

// Kilobits per second by [version is MPEG-1][layer 1..3][index].
constexpr uint16_t kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
constexpr uint32_t kRates[3] = {44100, 48000, 32000};

struct Frame {
    double seconds = 0;
    size_t bytes = 0;  // 0: free format, length unknown
};

// The frame whose header starts at p, if it is one.
std::optional<Frame> frameAt(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int version = (p[1] >> 3) & 3;      // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((p[1] >> 1) & 3);  // 1..3; 4 is reserved
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Reserved values mean the sync bits were chance data; refusing them also keeps the table
    // lookups below in range.
    if (version == 1 || layer == 4 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    const bool mpeg1 = version == 3;
    const uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t samples = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? 576 : 1152;
    const uint32_t kbps = kBitrates[mpeg1][layer - 1][bitrateIndex];
    const uint32_t padding = (p[2] >> 1) & 1;
    Frame f;
    f.seconds = double(samples) / rate;
    if (kbps != 0) {
        // The header FF FB 90 00 is MPEG-1 layer 3 at 128 kbit/s and 44100 Hz: 144 * 128 * 1000 /
        // 44100 gives 417 bytes, and 418 with padding. Layer 1 counts in slots of 4 bytes, hence
        // the outer factor.
        f.bytes = layer == 1 ? (12 * kbps * 1000 / rate + padding) * 4
                             : samples / 8 * kbps * 1000 / rate + padding;
    }
    return f;
}

std::optional<double> mp3Seconds(const std::vector<uint8_t>& b, std::string& error) {
    size_t at = 0;
    // ID3v2 tags, possibly several.
    while (at + 10 <= b.size() && std::memcmp(b.data() + at, "ID3", 3) == 0) {
        const uint8_t* h = b.data() + at;
        // Each size byte carries 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257. The 10 header bytes are
        // not included, nor is the footer that flag 0x10 announces.
        const size_t size = size_t(h[6] & 0x7F) << 21 | size_t(h[7] & 0x7F) << 14 |
                            size_t(h[8] & 0x7F) << 7 | size_t(h[9] & 0x7F);
        at += 10 + size + ((h[5] & 0x10) ? 10 : 0);
    }
    double seconds = 0;
    size_t frames = 0;
    while (at + 4 <= b.size()) {
        auto frame = frameAt(b.data() + at);
        if (!frame) {
            ++at;
            continue;
        }
        seconds += frame->seconds;
        ++frames;
        // A free-format frame has length 0, so the search moves on one byte; without that the loop
        // would never end.
        at += frame->bytes > 4 ? frame->bytes : 1;
    }
    if (frames == 0) {
        error = "not an MP3 or WAV sound";
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::optional<double> soundSeconds(const std::vector<uint8_t>& bytes, std::string& error) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
        return wavSeconds(bytes, error);
    }
    return mp3Seconds(bytes, error);
}

}  // namespace mx
