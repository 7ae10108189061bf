/*
 * Identifies a picture from its leading bytes and takes its size from fixed offsets, or for JPEG
 * from a walk over the segments. The entry point tries the readers in turn, and the first that
 * accepts the bytes fills `out` and ends the chain. A reader writes `out` just before it returns
 * true, so a refusal leaves the caller's value as it was. The byte helpers check no bounds: a
 * reader must first compare `n` with the last byte it needs.
 */
#include "engine/backend/codecs/ImageHeader.h"

#include <cstdlib>
#include <cstring>

namespace mx {

namespace {

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}
uint32_t le16(const uint8_t* p) {
    return uint32_t(p[1]) << 8 | p[0];
}
uint32_t le24(const uint8_t* p) {
    return le16(p) | uint32_t(p[2]) << 16;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// Dimensions are clamped to int; anything larger is refused by any limit anyway.
int toInt(uint64_t v) {
    return v > 0x7fffffff ? 0x7fffffff : int(v);
}

bool readPng(const uint8_t* d, size_t n, ImageHeader& out) {
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach the end of the height: signature 8, chunk length 4, type 4, width 4, height
    // 4.
    if (n < 24 || std::memcmp(d, kSig, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) {
        return false;
    }
    out = {"PNG", toInt(be32(d + 16)), toInt(be32(d + 20))};
    return true;
}

// Walks the marker segments up to the first start-of-frame.
bool readJpeg(const uint8_t* d, size_t n, ImageHeader& out) {
    if (n < 4 || d[0] != 0xff || d[1] != 0xd8) {
        return false;
    }
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xff) {
            return false;
        }
        uint8_t marker = d[i + 1];
        if (marker == 0xff) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // no length field
            i += 2;
            continue;
        }
        uint32_t length = be16(d + i + 2);
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning), which carry no size.
        bool sof =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof) {
            if (i + 9 > n) {
                return false;
            }
            out = {"JPEG", toInt(be16(d + i + 7)), toInt(be16(d + i + 5))};
            return true;
        }
        if (length < 2) {
            return false;
        }
        // The length counts its own two bytes but not the marker's two: with i = 2 and length 16
        // the next marker is at 20.
        i += 2 + length;
    }
    return false;
}

bool readGif(const uint8_t* d, size_t n, ImageHeader& out) {
    if (n < 10 || (std::memcmp(d, "GIF87a", 6) != 0 && std::memcmp(d, "GIF89a", 6) != 0)) {
        return false;
    }
    out = {"GIF", toInt(le16(d + 6)), toInt(le16(d + 8))};
    return true;
}

bool readBmp(const uint8_t* d, size_t n, ImageHeader& out) {
    if (n < 26 || d[0] != 'B' || d[1] != 'M') {
        return false;
    }
    uint32_t headerSize = le32(d + 14);
    if (headerSize == 12) {  // OS/2 core header: 16-bit sizes
        out = {"BMP", toInt(le16(d + 18)), toInt(le16(d + 20))};
    } else {
        // A negative height means rows stored top down, so -480 gives 480. The lowest int32_t has
        // no positive twin, hence the 64-bit absolute value, which toInt then clamps.
        int32_t h = int32_t(le32(d + 22));
        out = {"BMP", toInt(le32(d + 18)), toInt(std::llabs(int64_t(h)))};
    }
    return true;
}

bool readWebp(const uint8_t* d, size_t n, ImageHeader& out) {
    if (n < 30 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0) {
        return false;
    }
    const uint8_t* chunk = d + 12;
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        // The canvas size is stored less one, in 24 bits each: 799 means 800.
        out = {"WebP", toInt(uint64_t(le24(d + 24)) + 1), toInt(uint64_t(le24(d + 27)) + 1)};
        return true;
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0 && d[20] == 0x2f) {
        // Two 14-bit fields, each stored less one: width in the low bits, height above it.
        uint32_t bits = le32(d + 21);
        out = {"WebP", int((bits & 0x3fff) + 1), int(((bits >> 14) & 0x3fff) + 1)};
        return true;
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0 && d[23] == 0x9d && d[24] == 0x01 && d[25] == 0x2a) {
        // The top two bits of each field are a scaling hint, not size.
        out = {"WebP", int(le16(d + 26) & 0x3fff), int(le16(d + 28) & 0x3fff)};
        return true;
    }
    return false;
}

}  // namespace

bool readImageHeader(const uint8_t* data, size_t size, ImageHeader& out) {
    if (data == nullptr) {
        return false;
    }
    return readPng(data, size, out) || readJpeg(data, size, out) || readGif(data, size, out) ||
           readBmp(data, size, out) || readWebp(data, size, out);
}

}  // namespace mx
