// The Phase input as a sample loop sees it: one value per sample, or one for the call.
#pragma once

#include <bit>
#include <cstdint>

#include "mod_osc/lanes.h"
#include "mod_osc/passes.h"

namespace mod_osc {

// Every float beyond 2^24 is a whole number of cycles and shifts no shape. Held there, a
// shifted position (up to 512 units per cycle) stays far inside the range where the
// loops' floor is exact, so even a huge finite Phase keeps each shape within its range.
// Judged on the bits, so that a chunk of samples is held a vector at a time; infinities
// and NaN pass as they are.
inline float HeldPhase(float p) {
    constexpr uint32_t kSign = 0x80000000u, kHold = 0x4B800000u /* 2^24 */, kInfinity = 0x7F800000u;
    const uint32_t bits = std::bit_cast<uint32_t>(p);
    const uint32_t magnitude = bits & ~kSign;
    const bool beyond = magnitude > kHold && magnitude < kInfinity;
    return std::bit_cast<float>(beyond ? (bits & kSign) | kHold : bits);
}

// HeldPhase of each lane.
MOD_OSC_PASS void HeldPhases(lanes::Floats& p) {
    constexpr int32_t kSign = INT32_MIN, kHold = 0x4B800000 /* 2^24 */, kInfinity = 0x7F800000;
    const lanes::Ints bits = (lanes::Ints)p;
    const lanes::Ints magnitude = bits & ~kSign;
    const lanes::Ints beyond = (magnitude > kHold) & (magnitude < kInfinity);
    p = (lanes::Floats)((((bits & kSign) | kHold) & beyond) | (bits & ~beyond));
}

struct StreamingPhase {
    const float* samples;  // the call's first sample
    float At(int32_t i) const { return samples[i]; }
};

struct StaticPhase {
    float value;
    float At(int32_t) const { return value; }
};

}  // namespace mod_osc
