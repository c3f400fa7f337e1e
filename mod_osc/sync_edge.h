// Rising-edge test on Sync samples and the phase a sync restarts at.
#pragma once

#include <bit>
#include <cstdint>

#include "mod_osc/numeric.h"

namespace mod_osc {

// High: sign bit clear and some other bit set, judged on the bit pattern alone, so that
// -0.0 is low, +inf is high and a NaN goes by its sign bit.
inline bool SyncHigh(float sample) { return static_cast<int32_t>(std::bit_cast<uint32_t>(sample)) > 0; }

inline bool RisingEdge(float previous, float current) {
    return !SyncHigh(previous) && SyncHigh(current);
}

// The Sync line crosses zero current / (current - previous) of a sample before the edge
// sample, so the new cycle has already run that much of one increment. Infinite samples
// give no usable crossing; the cycle then restarts at 0.
inline double RestartPhase(double increment, float previous, float current) {
    const double crossed = static_cast<double>(current) / (static_cast<double>(current) - previous);
    return FiniteFloatOrZero(increment * crossed);
}

}  // namespace mod_osc
