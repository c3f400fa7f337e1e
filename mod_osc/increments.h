// The three increment rules of the render loops: per-sample linear, per-sample octave, fixed.
#pragma once

#include <cstdint>

#include "mod_osc/tables.h"

namespace mod_osc {

// Khz and Hz volt modes: the Pitch sample times the volts-to-increment factor.
struct LinearIncrement {
    const float* pitch;  // the call's first sample
    double scale;
    double operator()(int32_t i) const { return pitch[i] * scale; }
};

// Oct volt mode: the octave rule on every Pitch sample, its step taken by floor.
struct OctaveIncrement {
    const float* pitch;
    const PitchTables* tables;
    double operator()(int32_t i) const { return OctaveIncrementFloor(*tables, pitch[i]); }
};

// One increment for the whole call.
struct BlockIncrement {
    double increment;
    double operator()(int32_t) const { return increment; }
};

}  // namespace mod_osc
