// The header of the AU files a render writes, built by hand: the one libsndfile writes has no
// information field, which sox warns about, and a stream should carry its true length.
#pragma once

#include <cstdint>
#include <vector>

namespace modhost {

// The header in front of `data_bytes` of interleaved big-endian samples of `bits` (16 or 24
// integer, 32 float) on `channels` channels at `sample_rate` Hz: the fixed fields and a
// four-byte information field of zeros. A size past 32 bits is written as "unknown", which
// readers take as "up to the end".
std::vector<uint8_t> AuHeader(int channels, int sample_rate, int bits, uint64_t data_bytes);

}  // namespace modhost
