// The PNG chunk checksum (CRC-32 over a chunk's type and data), for tests that write
// or alter PNG bytes by hand and keep them consistent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mx::testing {

inline uint32_t pngCrc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

}  // namespace mx::testing
