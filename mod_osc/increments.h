// The three increment rules of the render loops: per-sample linear, per-sample octave, fixed.
#pragma once

#include <cstdint>

#include "mod_osc/tables.h"

namespace mod_osc {

// Khz and Hz volt modes: the Pitch sample times the volts-to-increment factor.
struct LinearIncrement {
    const float* pitch;  // the call's first sample
    double scale;
    template <class Rounding>
    double operator()(int32_t i, const Rounding&) const { return pitch[i] * scale; }
};

// Oct volt mode: the octave rule on every Pitch sample, its step taken by the floor of the
// loop's rounding.
struct OctaveIncrement {
    const float* pitch;
    const PitchTables* tables;
    template <class Rounding>
    double operator()(int32_t i, const Rounding&) const {
        return OctaveIncrementFloor<Rounding>(*tables, pitch[i]);
    }
};

// One increment for the whole call.
struct BlockIncrement {
    double increment;
    template <class Rounding>
    double operator()(int32_t, const Rounding&) const { return increment; }
};

}  // namespace mod_osc
