// The oscillator's lookup tables and the octave pitch rule built on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/lanes.h"
#include "mod_osc/numeric.h"
#include "mod_osc/passes.h"

namespace mod_osc {

// One table point: the slope to the next point is stored beside the value, so an
// interpolated lookup is one multiply and one add. Both are floats, held as doubles so
// that the loops widen nothing.
struct TablePoint {
    double slope;
    double value;
};

inline constexpr int kSinePoints = 512;  // table positions per cycle
inline constexpr int kExpPoints = 256;   // steps per octave (per volt)
inline constexpr int kPow2Lowest = -30;  // octave index of the first power of two
inline constexpr int kPow2Count = 61;    // octaves -30..30

// 0.5 x sin over one cycle (0.5 is 5 V); the last point closes the cycle and is never read.
struct SineTable {
    TablePoint point[kSinePoints + 1];
};

inline constexpr int kOctaveSteps = kPow2Count * kExpPoints;  // steps from -30 V to 31 V

// One octave of 2^(i/256) scaled to the 0 V increment, and exact powers of two. `octave`
// holds every step of -30 V .. 31 V, the exponential point already times its power of
// two: a scaling by a power of two is exact (every product here is a normal double), so a
// lookup in it gives the bits of the point's lookup times the power, with one multiply
// and the octave's exponent fewer. Its last point is 31 V itself, flat at the end of the
// last step, so that the top of the range needs no step of its own.
struct PitchTables {
    TablePoint exp[kExpPoints + 1];
    double pow2[kPow2Count];
    TablePoint octave[kOctaveSteps + 1];
};

void BuildSineTable(SineTable& table);
void BuildPitchTables(PitchTables& tables, double oct_base);

// Interpolated sine at a table position (512 per cycle, any real position): the low nine
// bits of the integer part pick the point, so the position wraps by itself. Inside sample
// loops only (under FloorRounding).
inline int32_t SineIndex(const Floored& f) { return static_cast<int32_t>(f.integer) & (kSinePoints - 1); }
inline double Interpolate(const TablePoint& point, double fraction) { return point.value + fraction * point.slope; }

inline double SineAt(const SineTable& table, double position) {
    const Floored f = LoopFloor(position);
    return Interpolate(table.point[SineIndex(f)], f.fraction);
}

// The points at four byte offsets into a table, their slopes and values each in a vector:
// the one part of a lookup that reads lane by lane, a whole point (slope and value side by
// side) a read. The offsets are taken as unsigned, so that each is used as it comes out of
// its vector, with no widening or scaling per lane.
inline constexpr int kPointShift = 4;  // log2 of sizeof(TablePoint)

MOD_OSC_PASS void ReadPoints(const TablePoint* table, const int32_t* offset, lanes::Doubles& slope,
                             lanes::Doubles& value) {
    static_assert(sizeof(TablePoint) == sizeof(lanes::Pair) && sizeof(TablePoint) == 1 << kPointShift);
    const char* base = reinterpret_cast<const char*>(table);
    lanes::Pair point[lanes::kLanes];
    for (int32_t k = 0; k < lanes::kLanes; ++k)
        std::memcpy(&point[k], base + static_cast<uint32_t>(offset[k]), sizeof point[k]);
    const lanes::Doubles even = __builtin_shufflevector(point[0], point[2], 0, 1, 2, 3);
    const lanes::Doubles odd = __builtin_shufflevector(point[1], point[3], 0, 1, 2, 3);
    slope = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    value = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
}

// SineAt for x[0..n) (n up to a chunk), stored as floats: the split a vector at a time,
// then the table points read by index, then the interpolation a vector at a time.
MOD_OSC_PASS void SineChunk(const SineTable& table, const double* x, int32_t n, float* out) {
    using namespace lanes;
    double pad[kChunkSamples];
    const double* in = Whole(x, n, pad);
    Doubles fraction[kChunkSamples / kLanes];
    int32_t index[kChunkSamples];
    for (int32_t v = 0; v < kChunkSamples / kLanes; ++v) {
        Doubles position, whole;
        Ints integer;
        Load(in + v * kLanes, position);
        Split(position, whole, fraction[v], integer);
        Store((integer & (kSinePoints - 1)) << kPointShift, index + v * kLanes);
    }
    float wave[kChunkSamples];
    for (int32_t v = 0; v < kChunkSamples / kLanes; ++v) {
        lanes::Doubles slope, value;
        ReadPoints(table.point, index + v * kLanes, slope, value);
        StoreFloats(value + fraction[v] * slope, wave + v * kLanes);
    }
    std::memcpy(out, wave, sizeof(float) * n);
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

// Where a clamped x lies: its offset from its step and the table entries of that step.
struct Place {
    double offset;
    int32_t exp_index;
    int32_t pow2_index;
};

// x is clamped and n its integer step, also given as an integer (a 32-bit one, which
// holds every clamped step and keeps the arithmetic in vectors); 31 V itself is reached
// as the end of the last step.
inline Place PlaceOf(double x, double n, int32_t step) {
    constexpr int32_t kLastStep = static_cast<int32_t>(kHighestStep) - 1;
    const bool top = step > kLastStep;
    step = top ? kLastStep : step;
    n = top ? static_cast<double>(kLastStep) : n;
    return {x - n, step & (kExpPoints - 1), (step >> 8) - kPow2Lowest};
}

inline double IncrementAt(const TablePoint& point, double octave, double offset) {
    return (offset * point.slope + point.value) * octave;
}

inline double Increment(const PitchTables& tables, double x, double n, int64_t step) {
    const Place place = PlaceOf(x, n, static_cast<int32_t>(step));
    return IncrementAt(tables.exp[place.exp_index], tables.pow2[place.pow2_index], place.offset);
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

// OctaveIncrementFloor, held, times `units` for pitch[0..n) (n up to a chunk), a vector at
// a time: the place, then the scaled table's points read by index, then the arithmetic.
template <class Rounding, InstructionSet kSet = kBaseline>
MOD_OSC_PASS void OctaveStepsFloor(const PitchTables& tables, const float* pitch, int32_t n, double units,
                                   double* steps) {
    using namespace lanes;
    static_assert(std::is_same_v<Rounding, FloorRounding>, "the split below is the loops' floor");
    float pad[kChunkSamples];
    const float* in = Whole(pitch, n, pad);
    for (int32_t v = 0; v < kChunkSamples / kLanes; ++v) {
        Doubles x;
        Widen(in + v * kLanes, x);
        x *= octave_rule::kStepsPerUnit;
        // Held to -30 V .. 31 V as ClampedSteps does, NaN to the low end.
        Doubles lowest, highest;
        Broadcast(octave_rule::kLowestStep, lowest);
        Broadcast(octave_rule::kHighestStep, highest);
        Max<kSet>(x, lowest, x);
        Min<kSet>(x, highest, x);
        Doubles whole, fraction;
        Ints step;
        Split(x, whole, fraction, step);
        // x is held, so 31 V itself is the one step past the last, the table's flat last point.
        int32_t at[kLanes];
        Store((step - static_cast<int32_t>(octave_rule::kLowestStep)) << kPointShift, at);
        Doubles slope, value;
        ReadPoints(tables.octave, at, slope, value);
        Doubles increment = fraction * slope + value;
        // Every octave increment is finite and not negative, so the hold is a minimum.
        Doubles hold;
        Broadcast(kIncrementHold, hold);
        Min<kSet>(increment, hold, increment);
        Store(increment * units, steps + v * kLanes);
    }
}

inline double OctaveIncrementNearest(const PitchTables& tables, float v) {
    const double x = octave_rule::ClampedSteps(v);
    const double n = RoundHalfEven(x);
    return octave_rule::Increment(tables, x, n, static_cast<int64_t>(n));
}

}  // namespace mod_osc
