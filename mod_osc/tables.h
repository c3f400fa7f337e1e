// The oscillator's lookup tables and the octave pitch rule built on them.
#pragma once

#include <cmath>
#include <cstdint>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/numeric.h"

namespace mod_osc {

// One table point: the slope to the next point is stored beside the value, so an
// interpolated lookup is one multiply and one add.
struct TablePoint {
    float slope;
    float value;
};

inline constexpr int kSinePoints = 512;  // table positions per cycle
inline constexpr int kExpPoints = 256;   // steps per octave (per volt)
inline constexpr int kPow2Lowest = -30;  // octave index of the first power of two
inline constexpr int kPow2Count = 61;    // octaves -30..30

// 0.5 x sin over one cycle (0.5 is 5 V); the last point closes the cycle and is never read.
struct SineTable {
    TablePoint point[kSinePoints + 1];
};

// One octave of 2^(i/256) scaled to the 0 V increment, and exact powers of two.
struct PitchTables {
    TablePoint exp[kExpPoints + 1];
    float pow2[kPow2Count];
};

void BuildSineTable(SineTable& table);
void BuildPitchTables(PitchTables& tables, double oct_base);

// Interpolated sine at a table position (512 per cycle, any real position): the low nine
// bits of the integer part pick the point, so the position wraps by itself. Inside sample
// loops only (under FloorRounding).
inline double SineAt(const SineTable& table, double position) {
    const Floored f = LoopFloor(position);
    const TablePoint& point = table.point[f.integer & (kSinePoints - 1)];
    return point.value + f.fraction * point.slope;
}

namespace octave_rule {

inline constexpr double kStepsPerUnit = 2560.0;  // 256 steps per volt, 10 V per unit
inline constexpr double kLowestStep = kPow2Lowest * kExpPoints;                  // -30 V
inline constexpr double kHighestStep = (kPow2Lowest + kPow2Count) * kExpPoints;  // 31 V

// Pitches beyond -30 V .. 31 V, and NaN, are held at the nearest end of that range, so
// that the octave index never leaves the power-of-two table.
inline double ClampedSteps(float v) {
    const double x = v * kStepsPerUnit;
    const double low = x >= kLowestStep ? x : kLowestStep;  // NaN takes the low end
    return low <= kHighestStep ? low : kHighestStep;
}

// x is clamped and n its integer step, also given as an integer; 31 V itself is reached
// as the end of the last step.
inline double Increment(const PitchTables& tables, double x, double n, int64_t step) {
    constexpr int64_t kLastStep = static_cast<int64_t>(kHighestStep) - 1;
    const bool top = step > kLastStep;
    step = top ? kLastStep : step;
    n = top ? static_cast<double>(kLastStep) : n;
    const TablePoint& point = tables.exp[step & (kExpPoints - 1)];
    const float octave = tables.pow2[(step >> 8) - kPow2Lowest];
    return ((x - n) * point.slope + point.value) * octave;
}

}  // namespace octave_rule

// Increment in cycles per sample for a Pitch sample v (1.0 = 10 V) under one volt per
// octave: one interpolated step of the exponential table times a power of two. Inside
// sample loops the step is taken by floor (the floor valid under the loop's Rounding),
// outside them to nearest.
template <class Rounding = FloorRounding>
inline double OctaveIncrementFloor(const PitchTables& tables, float v) {
    const double x = octave_rule::ClampedSteps(v);
    const Floored n = Rounding::FloorOf(x);
    return octave_rule::Increment(tables, x, n.whole, n.integer);
}

inline double OctaveIncrementNearest(const PitchTables& tables, float v) {
    const double x = octave_rule::ClampedSteps(v);
    const double n = RoundHalfEven(x);
    return octave_rule::Increment(tables, x, n, static_cast<int64_t>(n));
}

}  // namespace mod_osc
