// The three increment rules of the render loops: per-sample linear, per-sample octave, fixed.
// The per-sample ones are pure functions of the Pitch samples, filled a chunk at a time.
#pragma once

#include <cstdint>

#include "mod_osc/lanes.h"
#include "mod_osc/passes.h"
#include "mod_osc/tables.h"

namespace mod_osc {

// Khz and Hz volt modes: the Pitch sample times the volts-to-increment factor.
struct LinearIncrement {
    const float* pitch;  // the call's first sample
    double scale;
    // steps[i]: the increment after sample first + i, in units of `units` per cycle, for a
    // whole chunk of steps (past n, of zero Pitch samples).
    template <class Rounding, InstructionSet>
    MOD_OSC_PASS void Fill(int32_t first, int32_t n, double units, double* steps) const {
        const float* p = pitch + first;
        for (int32_t i = 0; i < n; ++i) steps[i] = HeldIncrement(p[i] * scale) * units;
    }
};

// Oct volt mode: the octave rule on every Pitch sample, its step taken by the floor of the
// loop's rounding.
struct OctaveIncrement {
    const float* pitch;
    const PitchTables* tables;
    template <class Rounding, InstructionSet kSet>
    MOD_OSC_PASS void Fill(int32_t first, int32_t n, double units, double* steps) const {
        OctaveStepsFloor<Rounding, kSet>(*tables, pitch + first, n, units, steps);
    }
};

// One increment for the whole call.
struct BlockIncrement {
    double increment;
};

}  // namespace mod_osc
