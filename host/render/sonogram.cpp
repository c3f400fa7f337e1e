// Hann-windowed frames through FFTW's real-input transform, kept as levels in dB.
#include "host/render/sonogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace modhost {

namespace {

// A sample of 1.0 is 10 V; a Hann window passes a quarter of the frame's length at a sine's bin.
constexpr double kVoltsPerSample = 10.0;
constexpr double kFloorDb = -200.0;

}  // namespace

// The plan is made when the render's outputs are opened, so a frame taken during the render
// allocates nothing; FFTW_ESTIMATE plans without timing trial runs.
struct SpectrumFrames::Transform {
    Transform()
        : input(fftw_alloc_real(kFrameSize)),
          output(fftw_alloc_complex(kBins + 1)),
          plan(fftw_plan_dft_r2c_1d(kFrameSize, input, output, FFTW_ESTIMATE)) {}
    ~Transform() {
        fftw_destroy_plan(plan);
        fftw_free(output);
        fftw_free(input);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    double* input;
    fftw_complex* output;
    fftw_plan plan;
};

SpectrumFrames::SpectrumFrames(int64_t start, int64_t span, int frames)
    : m_start(start),
      m_span(span),
      m_frames(frames),
      m_next_end(start + span / frames),
      m_ring(kFrameSize, 0.0f),
      m_window(kFrameSize),
      m_transform(std::make_shared<Transform>()),
      m_levels(static_cast<size_t>(frames) * kBins, static_cast<float>(kFloorDb)) {
    for (int k = 0; k < kFrameSize; ++k) m_window[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / kFrameSize);
}

SpectrumFrames::~SpectrumFrames() = default;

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
    // Oldest sample first.
    double* input = m_transform->input;
    for (int k = 0; k < kFrameSize; ++k) input[k] = m_ring[(m_ring_at + k) % kFrameSize] * m_window[k];
    fftw_execute(m_transform->plan);
    const fftw_complex* bins = m_transform->output;
    float* levels = &m_levels[static_cast<size_t>(m_taken) * kBins];
    for (int bin = 0; bin < kBins; ++bin) {
        const double volts = 4.0 * std::hypot(bins[bin][0], bins[bin][1]) / kFrameSize * kVoltsPerSample;
        levels[bin] = static_cast<float>(volts > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(volts)) : kFloorDb);
    }
}

}  // namespace modhost
