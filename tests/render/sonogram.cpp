// The spectrogram's frames: a sine of 1 V at a bin's frequency reads 0 dB in that bin (the
// Hann window's gain is made up for) and far below it elsewhere; silence is the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/render/sonogram.h"

namespace {

using modhost::SpectrumFrames;

TEST(Sonogram, SineReadsItsLevelInItsBin) {
    constexpr int kFrames = 4;
    constexpr int64_t kSpan = SpectrumFrames::kFrameSize * kFrames;
    const struct {
        int bin;
        double volts;
    } cases[] = {{64, 1.0}, {200, 0.1}, {7, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bin);
        SpectrumFrames frames(0, kSpan, kFrames);
        for (int64_t t = 0; t < kSpan; ++t) {
            const double phase = 2.0 * std::numbers::pi * c.bin * static_cast<double>(t) / SpectrumFrames::kFrameSize;
            frames.Push(t, static_cast<float>(c.volts / 10.0 * std::sin(phase)));
        }
        ASSERT_EQ(frames.Taken(), kFrames);
        for (int f = 0; f < kFrames; ++f) {
            EXPECT_NEAR(frames.Level(f, c.bin), 20.0 * std::log10(c.volts), 0.01) << f;
            EXPECT_LT(frames.Level(f, c.bin + 10), frames.Level(f, c.bin) - 60.0) << f;
            EXPECT_LT(frames.Level(f, c.bin / 2), frames.Level(f, c.bin) - 60.0) << f;
        }
    }
    SpectrumFrames silence(0, kSpan, kFrames);
    for (int64_t t = 0; t < kSpan; ++t) silence.Push(t, 0.0f);
    EXPECT_EQ(silence.Level(kFrames - 1, 3), -200.0f);
}

}  // namespace
