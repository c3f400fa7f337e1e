// Input signals of the validating host and the position-keyed randomness behind them.
#include "host/validate/signal.h"

#include <cmath>
#include <cstdio>

namespace modhost::validate {

// The signals' samples come from a hash of seed and position, with no state kept between calls.
// Signal::At picks by kind: it returns the constant, scales UnitNoise, or works out a point on a
// triangle, and UnitNoise turns one MixBits result into a float. Without the + 1, seed 0 at
// position 0 would hash to 0, since each later step maps 0 to 0.
uint64_t MixBits(uint64_t seed, uint64_t position) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (position + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float UnitNoise(uint64_t seed, uint64_t position) {
    // A float holds 24 bits exactly, so nothing is rounded up to 1: the smallest value gives -1,
    // the largest, 16777215, gives 0.99999988.
    const uint32_t bits = static_cast<uint32_t>(MixBits(seed, position) >> 40);  // 24 bits
    return static_cast<float>(bits) / 8388608.0f - 1.0f;
}

bool Signal::Finite() const {
    const bool value_used = kind != Kind::Noise;
    const bool noise_used = kind == Kind::Noise || kind == Kind::Mixed;
    return (!value_used || std::isfinite(value)) && (!noise_used || std::isfinite(scale));
}

float Signal::At(uint32_t n) const {
    switch (kind) {
        case Kind::Held:
        case Kind::Stream:
            return value;
        case Kind::Noise:
            return scale * UnitNoise(seed, n);
        case Kind::Mixed:
            // The changed seed makes the choice of turn a separate hash from the noise value at
            // the same sample.
            return (MixBits(seed ^ 0x5A5A5A5Aull, n) & 1) != 0 ? value : scale * UnitNoise(seed, n);
        case Kind::Sweep: {
            const uint64_t period = seed & 0xFFFFFFFFull;
            // The low half of the seed is the period and the high half the starting offset; the
            // sum is 64 bits wide, so it does not wrap. Phase 0 gives triangle 1, phase 0.25 gives
            // 0 and phase 0.5 gives -1.
            const double phase = static_cast<double>((n + (seed >> 32)) % period) / static_cast<double>(period);
            const double triangle = 4.0 * std::fabs(phase - 0.5) - 1.0;
            return static_cast<float>(value + scale * triangle);
        }
    }
    return value;
}

std::string FloatText(float value) {
    if (std::isnan(value)) return "nan";
    char text[32];
    // Nine significant digits are enough to read back the same float.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Signal::Describe() const {
    switch (kind) {
        case Kind::Held: return FloatText(value) + " static";
        case Kind::Stream: return FloatText(value) + " streaming";
        case Kind::Noise: return "noise +/-" + FloatText(scale) + " streaming";
        case Kind::Mixed: return FloatText(value) + " mixed with noise +/-" + FloatText(scale) + " streaming";
        case Kind::Sweep:
            return "sweeping " + FloatText(value) + " +/-" + FloatText(scale) + " every " +
                   std::to_string(seed & 0xFFFFFFFFull) + " samples, streaming";
    }
    return "";
}

}  // namespace modhost::validate
