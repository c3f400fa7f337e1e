// The WAV header's sizes: the render's true ones from the start, and RF64 past 4 GiB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/render/wav_header.h"

namespace {

using modhost::WavHeader;
using modhost::WavLayout;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint64_t U64(const std::vector<uint8_t>& bytes, size_t at) {
    return U32(bytes, at) | static_cast<uint64_t>(U32(bytes, at + 4)) << 32;
}

std::string Tag(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

// The offset of the chunk with this tag after "WAVE", or 0.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& tag) {
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + U32(bytes, at + 4))
        if (Tag(bytes, at) == tag) return at;
    return 0;
}

TEST(WavHeader, TrueSizesAndRF64Past4GiB) {
    const WavLayout layout{2, 48000, 32};
    const std::vector<uint8_t> small = WavHeader(layout, 8000);
    const uint64_t huge_data = 5ull << 30;
    const std::vector<uint8_t> huge = WavHeader(layout, huge_data);

    // RIFF, WAVE, fmt, fact, data: nothing a reader would skip.
    EXPECT_EQ(Tag(small, 0), "RIFF");
    EXPECT_EQ(Tag(small, 12), "fmt ");
    EXPECT_EQ(Find(small, "JUNK"), 0u);
    EXPECT_EQ(U32(small, 4), small.size() - 8 + 8000);
    const size_t data = Find(small, "data");
    ASSERT_EQ(data + 8, small.size());
    EXPECT_EQ(U32(small, data + 4), 8000u);
    EXPECT_EQ(U32(small, Find(small, "fact") + 8), 1000u);  // frames of two floats
    const size_t fmt = Find(small, "fmt ");
    EXPECT_EQ(U32(small, fmt + 4), 18u);
    EXPECT_EQ(small[fmt + 8], 3);  // floats

    EXPECT_EQ(Tag(huge, 0), "RF64");
    EXPECT_EQ(U32(huge, 4), 0xFFFFFFFFu);
    const size_t ds64 = Find(huge, "ds64");
    ASSERT_EQ(ds64, 12u);
    EXPECT_EQ(huge.size(), small.size() + 36);
    EXPECT_EQ(U64(huge, ds64 + 8), huge.size() - 8 + huge_data);
    EXPECT_EQ(U64(huge, ds64 + 16), huge_data);
    EXPECT_EQ(U64(huge, ds64 + 24), huge_data / 8);
    EXPECT_EQ(U32(huge, Find(huge, "data") + 4), 0xFFFFFFFFu);
    EXPECT_EQ(U32(huge, Find(huge, "fact") + 8), 0xFFFFFFFFu);

    // The largest size whose RIFF size fits 32 bits stays RIFF; the next is RF64. An odd
    // size counts its pad byte.
    const uint64_t largest = 0xFFFFFFFEull - (small.size() - 8);
    EXPECT_EQ(Tag(WavHeader(layout, largest), 0), "RIFF");
    EXPECT_EQ(U32(WavHeader(layout, largest), 4), 0xFFFFFFFEu);
    EXPECT_EQ(Tag(WavHeader(layout, largest + 1), 0), "RF64");
    EXPECT_EQ(U32(WavHeader({1, 48000, 24}, 3), 4), WavHeader({1, 48000, 24}, 3).size() - 8 + 4);
}

// Integers past 16 bits or two channels use the extensible format with the PCM subformat.
TEST(WavHeader, FormatByBitsAndChannels) {
    const struct {
        WavLayout layout;
        uint16_t tag;
        uint32_t fmt_bytes;
    } cases[] = {
        {{2, 44100, 16}, 1, 16},      {{1, 44100, 24}, 0xFFFE, 40}, {{3, 44100, 16}, 0xFFFE, 40},
        {{5, 44100, 32}, 3, 18},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> header = WavHeader(c.layout, 0);
        const size_t fmt = Find(header, "fmt ");
        SCOPED_TRACE(c.layout.bits);
        EXPECT_EQ(U32(header, fmt + 4), c.fmt_bytes);
        EXPECT_EQ(header[fmt + 8] | header[fmt + 9] << 8, c.tag);
        EXPECT_EQ(header[fmt + 10], c.layout.channels);
        EXPECT_EQ(U32(header, fmt + 12), 44100u);
        EXPECT_EQ(header[fmt + 20], c.layout.channels * c.layout.bits / 8);  // block align
        if (c.tag == 0xFFFE) {
            EXPECT_EQ(header[fmt + 32], 1);  // the PCM subformat
        }
        EXPECT_EQ(Find(header, "fact") != 0, c.layout.bits == 32);
    }
}

}  // namespace
