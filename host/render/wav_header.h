// The header of the WAV files a render writes, built by hand so that every reader takes it
// without a warning; the render's length is known before it starts, so a stream (stdout, a
// FIFO) carries the same true sizes as a file.
#pragma once

#include <cstdint>
#include <vector>

namespace modhost {

struct WavLayout {
    int channels = 1;
    int sample_rate = 48000;
    int bits = 32;       // 16 or 24 integer samples, 32 float samples
};

// The header in front of `data_bytes` of interleaved little-endian samples (and the pad
// byte that follows an odd count). A file past 4 GiB is RF64, with a ds64 chunk holding the
// 64-bit sizes; a smaller one carries no chunk beyond fmt, fact and data. Floats use the
// plain float format with its extension size and a fact chunk; integers past two channels
// or 16 bits use the extensible format, as the format asks.
std::vector<uint8_t> WavHeader(const WavLayout& layout, uint64_t data_bytes);

}  // namespace modhost
