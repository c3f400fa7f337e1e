// The one sample loop of the oscillator, instantiated per increment rule, shape and Phase input.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/numeric.h"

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

// Writes `count` samples of `shape` from phase `phase` on, stepping by `increment(i, ...)` after
// sample i, and returns the phase after the last step, wrapped into [0, 1). It all runs
// under floor rounding, the host's floating-point state restored on return. The shape's
// static offsets are folded into the working value before the loop and taken out again
// before the wrap, so they never reach the stored phase.
template <class Increment, class Shape, class Phase>
double RenderLoop(const Increment& increment, Shape& shape, const Phase& phase_in, float* out,
                  int32_t count, double phase) {
    using Rounding = std::conditional_t<KeepsHostRounding<Shape>, HostRounding, FloorRounding>;
    const Rounding rounding;
    constexpr double kUnits = Shape::kUnits;
    const double fold = shape.Fold(phase_in);
    double w = Rounding::Inside((phase + fold) * kUnits);
    for (int32_t i = 0; i < count; ++i) {
        out[i] = Rounding::Done(static_cast<float>(shape.Sample(w, phase_in, i)));
        w += increment(i, rounding) * kUnits;
    }
    const WrappedPhase wrapped = Wrap(Rounding::Inside(w) / kUnits - fold);
    shape.Finish(wrapped.cycles);
    return wrapped.fraction;
}

}  // namespace mod_osc
