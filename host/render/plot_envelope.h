// What a plot keeps of a render, in one pass and bounded whatever its length: the samples
// of a short window, or each pixel column's lowest and highest sample.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "host/render/render.h"
#include "host/render/sonogram.h"

namespace modhost {

class PlotEnvelope : public RenderSink {
public:
    // Beyond this many samples in the window each column is drawn as a band from its minimum
    // to its maximum: an audio-rate signal over seconds would otherwise be millions of segments.
    static constexpr int64_t kMaxPoints = 4000;
    static constexpr int64_t kColumns = 2000;
    static constexpr int kSpectrumFrames = 400;

    struct Trace {
        std::vector<float> points;     // short windows: every sample
        std::vector<float> low, high;  // long windows: per column, NaN where nothing finite fell
        int64_t nan = 0;
        int64_t inf = 0;
        int64_t reversals = 0;  // turns from rising to falling and back
        std::optional<SpectrumFrames> spectrum;
        float previous = std::numeric_limits<float>::quiet_NaN();
        int direction = 0;
    };

    // Keeps the samples [start, end) of every channel; with `spectrogram`, long windows also
    // keep spectrum frames.
    PlotEnvelope(int channels, int64_t start, int64_t end, bool spectrogram);
    void Write(std::span<const float* const> channels, int32_t count) override;

    int64_t Start() const { return m_start; }
    int64_t End() const { return m_end; }
    bool Banded() const { return m_end - m_start > kMaxPoints; }
    // The clock of column `column`'s first sample.
    int64_t ColumnStart(int64_t column) const { return m_start + (m_end - m_start) * column / kColumns; }
    const std::vector<Trace>& Traces() const { return m_traces; }
    // Whether the channel turns more often than the plot has columns to show it.
    bool TooFastToDraw(int channel) const { return Banded() && m_traces[channel].reversals > kColumns / 4; }

private:
    void Add(Trace& trace, int64_t column, float sample);

    int64_t m_start;
    int64_t m_end;
    int64_t m_clock = 0;
    int64_t m_column = 0;
    int64_t m_column_start;
    int64_t m_next_column_start;
    std::vector<Trace> m_traces;
};

}  // namespace modhost
