// Integer parts of doubles that stay defined for every input, and rounding to nearest.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

// Floor below, the loops' floor and every table step rely on each sum and product being
// rounded to its own type at once: x + kShift must land on a double whose low bits hold the
// integer. x87 arithmetic keeps intermediates in 80 bits, so the sum stays exact and the
// floor comes out wrong (by a whole step of the wave); such a build must not happen.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "mod_osc needs float and double arithmetic without excess precision: on 32-bit x86 build with -msse2 -mfpmath=sse (the i686 presets and toolchain files do)"
#endif

namespace mod_osc {

inline constexpr double kShift = 0x1.8p52;
inline constexpr uint64_t kShiftBits = 0x4338000000000000;  // the bit pattern of kShift

// Beyond this magnitude every double is a whole number and Floor's split is no longer
// exact; callers that need a sound split of any value clamp to it first.
inline constexpr double kExactFloorLimit = 0x1p50;

// Increments beyond this many cycles per sample are held at it: a whole number of cycles,
// so a held increment turns no shape. It is the largest hold for which even a call of 2^31
// samples keeps its working phase, in cycles, where the loops' floor is exact (within
// 2^51, where x + kShift still lands below 2^53), so that every increment below it (the
// octave rule's whole range at the usual rates) runs exactly as computed. Unheld, a huge
// Pitch puts working positions where the floor is no longer exact and the shapes leave
// their range. A shape that counts finer units (the Sine's 512 per cycle) meets that limit
// only in calls of millions of samples at the hold. Infinities and NaN pass as they are.
inline constexpr double kIncrementHold = 0x1p20;
static_assert(0x1p31 * kIncrementHold <= 2 * kExactFloorLimit);

inline double HeldIncrement(double cycles) {
    const double magnitude = std::fabs(cycles);
    const bool beyond = magnitude > kIncrementHold && magnitude < std::numeric_limits<double>::infinity();
    return beyond ? std::copysign(kIncrementHold, cycles) : cycles;
}

// A double split at its floor. The integer part is also given as an integer, for table
// indexes and parities, and the fraction lies in [0, 1).
struct Floored {
    double whole;
    int64_t integer;
    double fraction;
};

// Adding and removing kShift rounds to an integer by whatever rounding mode the thread
// runs with, and the sum's low bits hold that integer; one correction step turns any of
// those roundings into floor. No float-to-integer conversion is involved, so every input
// is defined: within +-2^50 the split is exact, beyond it (and for NaN) the parts are
// meaningless but the integer is still just bits, safe to mask into a table.
inline Floored Floor(double x) {
    const double shifted = x + kShift;
    const double rounded = shifted - kShift;
    // The correction is a mask, not a branch: it goes either way about half the time.
    const uint64_t above = 0 - static_cast<uint64_t>(rounded > x);
    const uint64_t integer = std::bit_cast<uint64_t>(shifted) - kShiftBits + above;
    const double whole = rounded - std::bit_cast<double>(above & std::bit_cast<uint64_t>(1.0));
    return {whole, static_cast<int64_t>(integer), x - whole};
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
