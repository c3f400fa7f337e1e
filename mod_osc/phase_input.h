// The Phase input as a sample loop sees it: one value per sample, or one for the call.
#pragma once

#include <cstdint>

namespace mod_osc {

struct StreamingPhase {
    const float* samples;  // the call's first sample
    float At(int32_t i) const { return samples[i]; }
};

struct StaticPhase {
    float value;
    float At(int32_t) const { return value; }
};

}  // namespace mod_osc
