// The Phase input as a sample loop sees it: one value per sample, or one for the call.
#pragma once

#include <cstdint>

namespace mod_osc {

// Every float beyond 2^24 is a whole number of cycles and shifts no shape. Held there, a
// shifted position (up to 512 units per cycle) stays far inside the range where the
// loops' floor is exact, so even a huge Phase keeps each shape within its range.
inline constexpr float kPhaseHold = 0x1p24f;
inline float HeldPhase(float p) { return p < -kPhaseHold ? -kPhaseHold : (p > kPhaseHold ? kPhaseHold : p); }

struct StreamingPhase {
    const float* samples;  // the call's first sample
    float At(int32_t i) const { return samples[i]; }
};

struct StaticPhase {
    float value;
    float At(int32_t) const { return value; }
};

}  // namespace mod_osc
