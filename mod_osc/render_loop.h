// The one sample loop of the oscillator, instantiated per increment rule, shape and Phase
// input. The instantiations the module runs are declared at the end of this file and compiled
// once, spread over the files of mod_osc/loops/, so that they build in parallel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/increments.h"
#include "mod_osc/numeric.h"
#include "mod_osc/passes.h"
#include "mod_osc/phase_input.h"
#include "mod_osc/shapes.h"
#include "mod_osc/stateful_shapes.h"

namespace mod_osc {

// A phase split into its whole cycles and its fraction in [0, 1).
struct WrappedPhase {
    double fraction;
    int64_t cycles;
};

// A phase that is no longer finite restarts at 0 instead of staying lost for good; one
// too large to hold a fraction keeps none.
inline WrappedPhase Wrap(double phi) {
    if (!std::isfinite(phi)) return {0.0, 0};
    const double held = std::clamp(phi, -kExactFloorLimit, kExactFloorLimit);
    const Floored f = Floor(held);
    // A phase a hair below a whole cycle rounds up to it; it is that next cycle's start.
    if (f.fraction >= 1.0) return {0.0, f.integer + 1};
    return {f.fraction, f.integer};
}

// The phase chain: each sample's working phase, then that sample's step, one rounded add
// per sample in time order.
MOD_OSC_PASS double ChainPositions(double w, const double* steps, int32_t n, double* positions) {
    for (int32_t i = 0; i < n; ++i) {
        positions[i] = w;
        w += steps[i];
    }
    return w;
}

MOD_OSC_PASS double ChainPositions(double w, double step, int32_t n, double* positions) {
    for (int32_t i = 0; i < n; ++i) {
        positions[i] = w;
        w += step;
    }
    return w;
}

// Writes `count` samples of `shape` from phase `phase` on, stepping by the increment after
// each sample, and returns the phase after the last step, wrapped into [0, 1). It all runs
// under floor rounding, switched to from whatever state the thread is in and back to
// `host`, the state the routine's entry found, on return. The shape's
// static offsets are folded into the working value before the loop and taken out again
// before the wrap, so they never reach the stored phase. Each chunk runs in three passes:
// the steps, a pure function of the Pitch samples; the phase chain, the one sequential
// part; and the shape at every working phase.
template <InstructionSet kSet, class Increment, class Shape, class Phase>
MOD_OSC_PASS double RenderPasses(const Increment& increment, Shape& shape, const Phase& phase_in, float* out,
                                 int32_t count, double phase, const se::HostSseState& host) {
    using Rounding = FloorRounding;
    const Rounding rounding(host);
    constexpr double kUnits = Shape::kUnits;
    const double fold = shape.Fold(phase_in);
    double w = Rounding::Inside((phase + fold) * kUnits);
    // Whole chunks see a fixed count, so that their passes compile to straight vector code.
    // The steps are filled a chunk ahead: the phase chain of one chunk then never waits for
    // its own steps' table reads, and the next chunk's run while the chain adds.
    [[maybe_unused]] double ahead[2][kChunkSamples];
    // (Generic, so that the fixed increment, which has no steps, never instantiates it.)
    const auto fill = [&](const auto& rule, int32_t at, double* steps) MOD_OSC_INLINE_LAMBDA {
        if (at + kChunkSamples <= count) {
            rule.template Fill<Rounding, kSet>(at, kChunkSamples, kUnits, steps);
        } else {
            rule.template Fill<Rounding, kSet>(at, count - at, kUnits, steps);
        }
    };
    const auto chunk = [&](int32_t first, int32_t n) MOD_OSC_INLINE_LAMBDA {
        double positions[kChunkSamples];
        if constexpr (std::is_same_v<Increment, BlockIncrement>) {
            w = ChainPositions(w, HeldIncrement(Rounding::Inside(increment.increment)) * kUnits, n, positions);
        } else {
            const int32_t parity = (first / kChunkSamples) & 1;
            w = ChainPositions(w, ahead[parity], n, positions);
            if (first + kChunkSamples < count) fill(increment, first + kChunkSamples, ahead[parity ^ 1]);
        }
        shape.Render(positions, phase_in, first, n, out + first);
        Rounding::Stored(out + first);
    };
    if constexpr (!std::is_same_v<Increment, BlockIncrement>) {
        if (count > 0) fill(increment, 0, ahead[0]);
    }
    int32_t first = 0;
    for (; first + kChunkSamples <= count; first += kChunkSamples) chunk(first, kChunkSamples);
    if (first < count) chunk(first, count - first);
    const WrappedPhase wrapped = Wrap(Rounding::Inside(w) / kUnits - fold);
    shape.Finish(wrapped.cycles);
    return wrapped.fraction;
}

// The loop in baseline instructions, on every target.
template <class Increment, class Shape, class Phase>
double RenderLoop(const Increment& increment, Shape& shape, const Phase& phase_in, float* out,
                  int32_t count, double phase, const se::HostSseState& host) {
    return RenderPasses<kBaseline>(increment, shape, phase_in, out, count, phase, host);
}

#if MOD_OSC_AVX2_LOOPS
// The same loop in AVX2 instructions, for processors that have them.
template <class Increment, class Shape, class Phase>
MOD_OSC_AVX2 double RenderLoopAvx2(const Increment& increment, Shape& shape, const Phase& phase_in, float* out,
                                   int32_t count, double phase, const se::HostSseState& host) {
    return RenderPasses<kAvx2>(increment, shape, phase_in, out, count, phase, host);
}
#endif

// ---- the instantiation grid ----
// Loop (RenderLoop or RenderLoopAvx2) x increment rule x Phase input x shape. `prefix` is
// `extern` for the declarations below, which keep every file that includes this header from
// compiling the loops again, and empty for the definitions, one file of mod_osc/loops/ per
// loop, increment rule and Phase input (named after them). A group that gets code of its own
// (an explicit specialization, a hand-vectorised loop) leaves these macros for its own lines
// in its file and here.
#define MOD_OSC_LOOP(prefix, Loop, Increment, Shape, Phase) \
    prefix template double Loop<Increment, Shape, Phase>(const Increment&, Shape&, const Phase&, float*, int32_t, \
                                                          double, const se::HostSseState&);

// Every shape, in the order of the Waveform choices 1 to 19.
#define MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, Increment, Phase) \
    MOD_OSC_LOOP(prefix, Loop, Increment, Sine, Phase)               \
    MOD_OSC_LOOP(prefix, Loop, Increment, Sinic, Phase)              \
    MOD_OSC_LOOP(prefix, Loop, Increment, Tri, Phase)                \
    MOD_OSC_LOOP(prefix, Loop, Increment, Peak, Phase)               \
    MOD_OSC_LOOP(prefix, Loop, Increment, Dip, Phase)                \
    MOD_OSC_LOOP(prefix, Loop, Increment, Hump, Phase)               \
    MOD_OSC_LOOP(prefix, Loop, Increment, Saw, Phase)                \
    MOD_OSC_LOOP(prefix, Loop, Increment, RipSaw1, Phase)            \
    MOD_OSC_LOOP(prefix, Loop, Increment, RipSaw2, Phase)            \
    MOD_OSC_LOOP(prefix, Loop, Increment, Ramp, Phase)               \
    MOD_OSC_LOOP(prefix, Loop, Increment, RipRamp1, Phase)           \
    MOD_OSC_LOOP(prefix, Loop, Increment, RipRamp2, Phase)           \
    MOD_OSC_LOOP(prefix, Loop, Increment, SharkR, Phase)             \
    MOD_OSC_LOOP(prefix, Loop, Increment, SharkL, Phase)             \
    MOD_OSC_LOOP(prefix, Loop, Increment, Pulse, Phase)              \
    MOD_OSC_LOOP(prefix, Loop, Increment, Rnd, Phase)                \
    MOD_OSC_LOOP(prefix, Loop, Increment, Rnd2, Phase)               \
    MOD_OSC_LOOP(prefix, Loop, Increment, PureSine, Phase)           \
    MOD_OSC_LOOP(prefix, Loop, Increment, Pulse2, Phase)

// One loop's whole grid, a line per file of mod_osc/loops/.
#define MOD_OSC_LOOP_GRID(prefix, Loop)                                             \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, LinearIncrement, StaticPhase)    \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, LinearIncrement, StreamingPhase) \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, OctaveIncrement, StaticPhase)    \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, OctaveIncrement, StreamingPhase) \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, BlockIncrement, StaticPhase)     \
    MOD_OSC_LOOPS_OF_EVERY_SHAPE(prefix, Loop, BlockIncrement, StreamingPhase)

MOD_OSC_LOOP_GRID(extern, RenderLoop)
#if MOD_OSC_AVX2_LOOPS
MOD_OSC_LOOP_GRID(extern, RenderLoopAvx2)
#endif

}  // namespace mod_osc
