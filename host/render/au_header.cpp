// Six big-endian words and the information field, as the format's readers expect them.
#include "host/render/au_header.h"

#include <limits>

namespace modhost {

namespace {

constexpr uint32_t kMagic = 0x2E736E64;  // ".snd"
constexpr uint32_t kHeaderBytes = 28;     // the six words and the shortest information field
constexpr uint32_t kUnknownSize = std::numeric_limits<uint32_t>::max();

uint32_t Encoding(int bits) {
    switch (bits) {
        case 16:
            return 3;  // 16-bit linear
        case 24:
            return 4;  // 24-bit linear
        default:
            return 6;  // 32-bit IEEE float
    }
}

}  // namespace

std::vector<uint8_t> AuHeader(int channels, int sample_rate, int bits, uint64_t data_bytes) {
    const uint32_t words[] = {kMagic,
                              kHeaderBytes,
                              data_bytes > kUnknownSize ? kUnknownSize : static_cast<uint32_t>(data_bytes),
                              Encoding(bits),
                              static_cast<uint32_t>(sample_rate),
                              static_cast<uint32_t>(channels),
                              0};
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

}  // namespace modhost
