// The header of the WAV files a render writes, built by hand so that every reader takes it
// without a warning and so that a stream (stdout, a FIFO) can carry one before its length
// is known.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace modhost {

struct WavLayout {
    int channels = 1;
    int sample_rate = 48000;
    int bits = 32;       // 16 or 24 integer samples, 32 float samples
};

// The header in front of `data_bytes` of interleaved little-endian samples; none: a stream
// whose length is not known, with the sizes readers of pipes take as "up to the end".
// Every header of one layout has the same length, so the finished one overwrites the
// first. Past 4 GiB it is RF64: the reserved JUNK chunk becomes the ds64 chunk holding the
// 64-bit sizes. Floats use the plain float format with its extension size and a fact
// chunk; integers past two channels or 16 bits use the extensible format, as the format
// asks.
std::vector<uint8_t> WavHeader(const WavLayout& layout, std::optional<uint64_t> data_bytes);

}  // namespace modhost
