// What a shape may take from its module for one call: tables, first inputs, its state.
#pragma once

#include <cstdint>

#include "mod_osc/tables.h"

namespace mod_osc {

// Every shape is built from this at the start of a call and keeps what it needs in
// locals; the stateful ones write their state back through the pointers once, after the
// last sample.
struct ShapeContext {
    const SineTable* sine = nullptr;
    float first_phase = 0.0f;          // the Phase input at the call's first sample
    const float* slew = nullptr;       // the Pulse2 slew input at the call's first sample
    int32_t* last_cycle = nullptr;     // cycle index of the random shapes
    float* rnd_value = nullptr;        // Rnd: held value; Rnd2: target
    float* rnd2_level = nullptr;
    float* pulse2_level = nullptr;
    uint32_t* rnd_seed = nullptr;      // process-wide generator states
    uint32_t* rnd2_seed = nullptr;
};

// Shapes that keep nothing from call to call.
struct Stateless {
    void Finish(int64_t /*wrapped_cycles*/) {}
};

}  // namespace mod_osc
