// Hann-windowed frames through an in-place radix-2 FFT, kept as levels in dB.
#include "host/render/sonogram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace modhost {

namespace {

// A sample of 1.0 is 10 V; a Hann window passes a quarter of the frame's length at a sine's bin.
constexpr double kVoltsPerSample = 10.0;
constexpr double kFloorDb = -200.0;

}  // namespace

SpectrumFrames::SpectrumFrames(int64_t start, int64_t span, int frames)
    : m_start(start),
      m_span(span),
      m_frames(frames),
      m_next_end(start + span / frames),
      m_ring(kFrameSize, 0.0f),
      m_window(kFrameSize),
      m_twiddles(kFrameSize / 2),
      m_work(kFrameSize),
      m_levels(static_cast<size_t>(frames) * kBins, static_cast<float>(kFloorDb)) {
    for (int k = 0; k < kFrameSize; ++k) m_window[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / kFrameSize);
    for (int k = 0; k < kFrameSize / 2; ++k) m_twiddles[k] = std::polar(1.0, -2.0 * std::numbers::pi * k / kFrameSize);
}

void SpectrumFrames::Push(int64_t time, float sample) {
    // A non-finite sample would spread over the whole frame; the panel notes such samples.
    m_ring[m_ring_at] = std::isfinite(sample) ? sample : 0.0f;
    m_ring_at = (m_ring_at + 1) % kFrameSize;
    if (time + 1 >= m_next_end && m_taken < m_frames) {
        TakeFrame();
        ++m_taken;
        if (m_taken < m_frames) m_next_end = FrameEnd(m_taken);
    }
}

void SpectrumFrames::TakeFrame() {
    // Oldest sample first, each into its bit-reversed place.
    constexpr int kBits = std::countr_zero(static_cast<unsigned>(kFrameSize));
    for (int k = 0; k < kFrameSize; ++k) {
        unsigned reversed = 0;
        for (int b = 0; b < kBits; ++b) reversed |= ((static_cast<unsigned>(k) >> b) & 1u) << (kBits - 1 - b);
        m_work[reversed] = m_ring[(m_ring_at + k) % kFrameSize] * m_window[k];
    }
    for (int half = 1; half < kFrameSize; half *= 2) {
        const int stride = kFrameSize / (2 * half);
        for (int group = 0; group < kFrameSize; group += 2 * half)
            for (int k = 0; k < half; ++k) {
                const std::complex<double> odd = m_work[group + k + half] * m_twiddles[k * stride];
                m_work[group + k + half] = m_work[group + k] - odd;
                m_work[group + k] += odd;
            }
    }
    float* levels = &m_levels[static_cast<size_t>(m_taken) * kBins];
    for (int bin = 0; bin < kBins; ++bin) {
        const double volts = 4.0 * std::abs(m_work[bin]) / kFrameSize * kVoltsPerSample;
        levels[bin] = static_cast<float>(volts > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(volts)) : kFloorDb);
    }
}

}  // namespace modhost
