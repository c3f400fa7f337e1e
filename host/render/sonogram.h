// A bounded spectrogram of one channel, taken frame by frame while the render runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace modhost {

class SpectrumFrames {
public:
    static constexpr int kFrameSize = 1024;
    static constexpr int kBins = kFrameSize / 2;

    // `frames` frames spread evenly over the samples [start, start + span).
    SpectrumFrames(int64_t start, int64_t span, int frames);
    ~SpectrumFrames();

    // The channel's sample at clock `time` (inside the span); allocates nothing.
    void Push(int64_t time, float sample);

    int Frames() const { return m_frames; }
    // The clock at which frame `frame` ends (its last sample is just before it).
    int64_t FrameEnd(int frame) const { return m_start + m_span * (frame + 1) / m_frames; }
    // Level of bin `bin` (bin * rate / kFrameSize Hz) in frame `frame`, in dB against 1 V.
    float Level(int frame, int bin) const { return m_levels[static_cast<size_t>(frame) * kBins + bin]; }
    int Taken() const { return m_taken; }

private:
    void TakeFrame();
    struct Transform;  // FFTW's plan with its buffers, made once

    int64_t m_start;
    int64_t m_span;
    int m_frames;
    int m_taken = 0;
    int64_t m_next_end;
    std::vector<float> m_ring;  // the last kFrameSize samples
    size_t m_ring_at = 0;
    std::vector<double> m_window;
    std::shared_ptr<Transform> m_transform;
    std::vector<float> m_levels;
};

}  // namespace modhost
