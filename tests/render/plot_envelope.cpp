// The plot's one-pass envelope against the samples it saw, and the sound format for a .wav.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>

#include "host/render/plot_envelope.h"
#include "host/render/sound.h"
#include "host/render/target.h"

namespace {

using modhost::PlotEnvelope;

// Samples at clock k: a fast wobble on a slow ramp, with a NaN every 997 samples and one infinity.
float Sample(int64_t k) {
    if (k % 997 == 0) return std::nanf("");
    if (k == 5000) return INFINITY;
    return 0.001f * static_cast<float>(k % 5000) + std::sin(0.7f * static_cast<float>(k));
}

// Feeds clock 0 to `length` in blocks of an odd size, two channels, the second the negated first.
void Feed(PlotEnvelope& envelope, int64_t length) {
    std::vector<float> a(37), b(37);
    for (int64_t k = 0; k < length; k += 37) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(37, length - k));
        for (int32_t i = 0; i < count; ++i) {
            a[i] = Sample(k + i);
            b[i] = -a[i];
        }
        const float* channels[] = {a.data(), b.data()};
        envelope.Write(channels, count);
    }
}

TEST(RenderPlotEnvelope, EachColumnHoldsTheLowestAndHighestOfItsSamples) {
    const int64_t start = 1234, end = 1234 + 77777;
    PlotEnvelope envelope(2, start, end, false);
    Feed(envelope, 100000);
    ASSERT_TRUE(envelope.Banded());
    const PlotEnvelope::Trace& trace = envelope.Traces()[0];
    ASSERT_EQ(trace.low.size(), static_cast<size_t>(PlotEnvelope::kColumns));
    for (int64_t column = 0; column < PlotEnvelope::kColumns; ++column) {
        // A column reaches one sample into the next, so the band has no gaps.
        const int64_t first = envelope.ColumnStart(column);
        const int64_t last = std::min(end, envelope.ColumnStart(column + 1) + 1);
        float low = INFINITY, high = -INFINITY;
        for (int64_t k = first; k < last; ++k)
            if (std::isfinite(Sample(k))) {
                low = std::min(low, Sample(k));
                high = std::max(high, Sample(k));
            }
        ASSERT_EQ(trace.low[column], low) << column;
        ASSERT_EQ(trace.high[column], high) << column;
        ASSERT_EQ(envelope.Traces()[1].low[column], -high) << column;
    }
    int64_t nan = 0;
    for (int64_t k = start; k < end; ++k) nan += std::isnan(Sample(k));
    EXPECT_EQ(trace.nan, nan);
    EXPECT_EQ(trace.inf, 1);
    EXPECT_TRUE(envelope.TooFastToDraw(0));
}

TEST(RenderPlotEnvelope, ShortWindowKeepsEverySample) {
    PlotEnvelope envelope(2, 500, 600, false);
    Feed(envelope, 1000);
    ASSERT_FALSE(envelope.Banded());
    const std::vector<float>& points = envelope.Traces()[1].points;
    ASSERT_EQ(points.size(), 100u);
    for (int64_t k = 0; k < 100; ++k)
        if (!std::isnan(Sample(500 + k))) {
            ASSERT_EQ(points[k], -Sample(500 + k)) << k;
        }
}

// A .wav holds floats unless --bits says otherwise; -t chooses the type whatever the name;
// stdout is WAV unless -t says otherwise.
TEST(RenderSoundFormat, ExtensionTypeAndBitsChooseTheFormat) {
    // Nothing is created until a target is opened.
    const modhost::OutputTarget wav("x.wav");
    EXPECT_EQ(modhost::ChooseSoundFormat(wav, 0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(modhost::ChooseSoundFormat(wav, 16), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(modhost::ChooseSoundFormat(wav, 0, "flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const modhost::OutputTarget flac("x.flac");
    EXPECT_EQ(modhost::ChooseSoundFormat(flac, 0), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const modhost::OutputTarget stdout_target("-");
    EXPECT_EQ(modhost::ChooseSoundFormat(stdout_target, 0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(modhost::ChooseSoundFormat(stdout_target, 0, "au"), SF_FORMAT_AU | SF_FORMAT_FLOAT);
    EXPECT_EQ(modhost::ChooseSoundFormat(stdout_target, 16, "raw"), SF_FORMAT_RAW | SF_FORMAT_PCM_16);
    EXPECT_THROW(modhost::ChooseSoundFormat(stdout_target, 0, "mp3"), modhost::PatchError);
}

}  // namespace
