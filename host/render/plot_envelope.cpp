// Each sample of the window goes to its column (and the first of a column to the one
// before too, so the band has no gaps where the signal crosses a column edge).
#include "host/render/plot_envelope.h"

#include <algorithm>
#include <cmath>

namespace modhost {

// Reduces the samples inside the window [start, end) to what a plot needs: the samples themselves,
// or a low and high per column when Banded(), with optional spectrum frames. Write expects
// consecutive blocks, as m_clock counts samples from the start of the render and the column
// position carries over between calls. NaN marks a column that is still empty.
PlotEnvelope::PlotEnvelope(int channels, int64_t start, int64_t end, bool spectrogram)
    : m_start(start),
      m_end(end),
      m_column_start(start),
      m_next_column_start(ColumnStart(1)),
      m_traces(static_cast<size_t>(channels)) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Trace& trace : m_traces) {
        if (!Banded()) {
            trace.points.reserve(static_cast<size_t>(end - start));
            continue;
        }
        trace.low.assign(kColumns, nan);
        trace.high.assign(kColumns, nan);
        if (spectrogram) trace.spectrum.emplace(start, end - start, kSpectrumFrames);
    }
}

void PlotEnvelope::Add(Trace& trace, int64_t column, float sample) {
    float& low = trace.low[column];
    float& high = trace.high[column];
    // NaN compares false, so an empty column takes the first sample on both sides.
    if (!(low <= sample)) low = sample;
    if (!(high >= sample)) high = sample;
}

void PlotEnvelope::Write(std::span<const float* const> channels, int32_t count) {
    // Clips the block to the window in absolute sample numbers. With a window from 100 to 200, a
    // block of 64 starting at 64 yields 100 to 128; a block wholly outside yields an empty loop.
    const int64_t first = std::max(m_start, m_clock);
    const int64_t last = std::min(m_end, m_clock + count);
    int64_t column = m_column;
    int64_t column_start = m_column_start;
    int64_t next_column_start = m_next_column_start;
    for (size_t c = 0; c < channels.size(); ++c) {
        Trace& trace = m_traces[c];
        const float* samples = channels[c] - m_clock;
        // Each channel covers the same stretch of time, so each starts from the column where the
        // block began.
        column = m_column;
        column_start = m_column_start;
        next_column_start = m_next_column_start;
        for (int64_t k = first; k < last; ++k) {
            const float sample = samples[k];
            // The spectrum and the points take non-finite samples too, so that positions still
            // match time.
            if (trace.spectrum) trace.spectrum->Push(k, sample);
            if (!Banded()) trace.points.push_back(sample);
            if (!std::isfinite(sample)) {
                ++(std::isnan(sample) ? trace.nan : trace.inf);
                continue;
            }
            // Counts changes of direction between finite samples. Equal neighbours keep the last
            // direction, so 0, 1, 1, 0 holds one reversal.
            const float step = sample - trace.previous;
            const int direction = step > 0.0f ? 1 : step < 0.0f ? -1 : 0;
            if (direction != 0) {
                if (direction == -trace.direction) ++trace.reversals;
                trace.direction = direction;
            }
            trace.previous = sample;
            if (!Banded()) continue;
            // A loop, because non-finite samples skip this step and the column may lag by more
            // than one.
            while (k >= next_column_start) {
                ++column;
                column_start = next_column_start;
                next_column_start = ColumnStart(column + 1);
            }
            if (k == column_start && column > 0) Add(trace, column - 1, sample);
            Add(trace, column, sample);
        }
    }
    m_column = column;
    m_column_start = column_start;
    m_next_column_start = next_column_start;
    // Advances by the whole block, including samples outside the window.
    m_clock += count;
}

}  // namespace modhost
