// Integer parts of doubles that stay defined for every input, and rounding to nearest.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mod_osc {

// Far beyond any phase or table position the oscillator meets, yet small enough that
// adding kShift leaves the integer in the low bits of the sum.
inline constexpr double kFloorLimit = 0x1p50;
inline constexpr double kShift = 0x1.8p52;
inline constexpr int64_t kShiftBits = 0x4338000000000000;  // the bit pattern of kShift

// A double split at its floor. The integer part is also given as an integer, for table
// indexes and parities, and the fraction lies in [0, 1).
struct Floored {
    double whole;
    int64_t integer;
    double fraction;
};

// Saturates at +-2^50 and takes NaN as -2^50, so the split is defined for any sample a
// host may feed in; within the limit it is exact. Adding and removing kShift rounds to an
// integer by whatever rounding mode the thread runs with, and the sum's low bits hold that
// integer; one correction step turns any of those roundings into floor. This needs no
// float-to-integer conversion and leaves the floating-point environment alone.
inline Floored Floor(double x) {
    const double low = x > -kFloorLimit ? x : -kFloorLimit;
    const double clamped = low < kFloorLimit ? low : kFloorLimit;
    const double shifted = clamped + kShift;
    const double rounded = shifted - kShift;
    // The correction is a mask, not a branch: it goes either way about half the time.
    const uint64_t above = 0 - static_cast<uint64_t>(rounded > clamped);
    const int64_t integer = std::bit_cast<int64_t>(shifted) - kShiftBits + static_cast<int64_t>(above);
    const double whole = rounded - std::bit_cast<double>(above & std::bit_cast<uint64_t>(1.0));
    return {whole, integer, clamped - whole};
}

// x rounded to the nearest integer, ties to even, whatever rounding mode the caller's
// thread runs with.
inline double RoundHalfEven(double x) {
    const Floored f = Floor(x);
    if (f.fraction > 0.5) return f.whole + 1.0;
    if (f.fraction < 0.5) return f.whole;
    return (f.integer & 1) == 0 ? f.whole : f.whole + 1.0;
}

// A level or phase that is no longer finite as a float restarts from zero instead of
// poisoning every later call.
inline float FiniteFloatOrZero(double x) {
    return std::fabs(x) <= std::numeric_limits<float>::max() ? static_cast<float>(x) : 0.0f;
}

}  // namespace mod_osc
