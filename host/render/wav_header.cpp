// Chunk by chunk, little-endian, in the order readers expect: RIFF (or RF64 and ds64), fmt, fact, data.
#include "host/render/wav_header.h"

#include <cstddef>
#include <limits>

namespace modhost {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kUnknown = std::numeric_limits<uint32_t>::max();
// The ds64 chunk's payload: RIFF size, data size, frame count (64 bits each), table length.
constexpr uint32_t kDs64Bytes = 28;
// The PCM subformat GUID after its first two bytes (which hold the format tag).
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

class Bytes {
public:
    void Tag(const char (&tag)[5]) { m_bytes.insert(m_bytes.end(), tag, tag + 4); }
    void U16(uint64_t value) { Put(value, 2); }
    void U32(uint64_t value) { Put(value, 4); }
    void U64(uint64_t value) { Put(value, 8); }
    void Raw(const uint8_t* bytes, size_t count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    void Put(uint64_t value, int count) {
        for (int k = 0; k < count; ++k) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
    std::vector<uint8_t> m_bytes;
};

}  // namespace

std::vector<uint8_t> WavHeader(const WavLayout& layout, uint64_t data_bytes) {
    const bool is_float = layout.bits == 32;
    const bool extensible = !is_float && (layout.channels > 2 || layout.bits > 16);
    const uint32_t frame_bytes = static_cast<uint32_t>(layout.channels * layout.bits / 8);
    const uint32_t fmt_bytes = extensible ? 40 : is_float ? 18 : 16;
    // Everything after "RIFF" and its size, up to the samples, without and with a ds64 chunk.
    const uint64_t header_rest = 4 + (8 + fmt_bytes) + (is_float ? 12 : 0) + 8;
    const uint64_t data = data_bytes;
    const bool rf64 = header_rest + data + (data & 1) > kUnknown;
    const uint64_t riff = header_rest + (rf64 ? 8 + kDs64Bytes : 0) + data + (data & 1);
    const uint64_t frames = frame_bytes == 0 ? 0 : data / frame_bytes;
    auto small = [&](uint64_t size) -> uint64_t { return rf64 ? kUnknown : size; };

    Bytes out;
    out.Tag(rf64 ? "RF64" : "RIFF");
    out.U32(small(riff));
    out.Tag("WAVE");
    if (rf64) {
        out.Tag("ds64");
        out.U32(kDs64Bytes);
        out.U64(riff);
        out.U64(data);
        out.U64(frames);
        out.U32(0);
    }
    out.Tag("fmt ");
    out.U32(fmt_bytes);
    out.U16(extensible ? kFormatExtensible : is_float ? kFormatFloat : kFormatPcm);
    out.U16(static_cast<uint64_t>(layout.channels));
    out.U32(static_cast<uint64_t>(layout.sample_rate));
    out.U32(static_cast<uint64_t>(layout.sample_rate) * frame_bytes);
    out.U16(frame_bytes);
    out.U16(static_cast<uint64_t>(layout.bits));
    if (is_float) out.U16(0);
    if (extensible) {
        out.U16(22);
        out.U16(static_cast<uint64_t>(layout.bits));  // every bit valid
        out.U32(0);                                    // no speaker positions: channels are pins
        out.U16(kFormatPcm);
        out.Raw(kGuidTail, sizeof kGuidTail);
    }
    if (is_float) {
        out.Tag("fact");
        out.U32(4);
        out.U32(small(frames));
    }
    out.Tag("data");
    out.U32(small(data));
    return out.Take();
}

}  // namespace modhost
