// What the validating host feeds a float input: one value held in every sample, or a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace modhost::validate {

// Deterministic randomness from a seed and a position, so that a sample's value depends on
// its place in the run only, never on how the run is cut into calls.
uint64_t MixBits(uint64_t seed, uint64_t position);
// Uniform in [-1, 1).
float UnitNoise(uint64_t seed, uint64_t position);

// The random choices of a check, the same on every platform for the same seed.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next() { return MixBits(m_state, m_drawn++); }
    // Uniform in [0, count); count at least 1.
    int32_t Below(int32_t count) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(count)); }
    bool OneIn(int32_t count) { return Below(count) == 0; }
    template <class T, size_t N>
    T Pick(const T (&items)[N]) {
        return items[Below(static_cast<int32_t>(N))];
    }

private:
    uint64_t m_state;
    uint64_t m_drawn = 0;
};

struct Signal {
    enum class Kind {
        Held,    // a static input: `value` in every sample
        Stream,  // a streaming input whose samples all equal `value`
        Noise,   // streaming, uniform in [-scale, scale)
        Mixed,   // streaming, `value` and noise in [-scale, scale) in random turns
        Sweep,   // streaming, a slow triangle between value - scale and value + scale
    };
    Kind kind = Kind::Held;
    float value = 0.0f;
    float scale = 1.0f;
    uint64_t seed = 0;

    static Signal Held(float value) { return {Kind::Held, value, 0.0f, 0}; }
    static Signal Stream(float value) { return {Kind::Stream, value, 0.0f, 0}; }
    static Signal Noise(float scale, uint64_t seed) { return {Kind::Noise, 0.0f, scale, seed}; }
    static Signal Mixed(float value, float scale, uint64_t seed) { return {Kind::Mixed, value, scale, seed}; }
    // One period lasts `period` samples (made odd, so that no sample lands on the middle of
    // a slope by accident); the seed picks where in it the run starts.
    static Signal Sweep(float middle, float half_width, uint32_t period, uint64_t seed) {
        return {Kind::Sweep, middle, half_width, (seed << 32) | (period | 1u)};
    }

    bool Streaming() const { return kind != Kind::Held; }
    // True when every sample is a finite number.
    bool Finite() const;
    // The sample at position `n` of the run.
    float At(uint32_t n) const;
    // For a scenario's label, in samples (1.0 is 10 V).
    std::string Describe() const;
};

// A float for a label, short and exact enough to type back in.
std::string FloatText(float value);

}  // namespace modhost::validate
