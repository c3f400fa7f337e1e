// Integer parts of doubles that stay defined for every input, and rounding to nearest.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mod_osc {

// Far beyond any phase or table position the oscillator meets, yet inside int64.
inline constexpr double kFloorLimit = 4611686018427387904.0;  // 2^62

// An integral double as an integer. Saturates at +-2^62 and maps NaN to -2^62, so that
// the conversion is defined for any sample a host may feed in; within the limit it is exact.
inline int64_t SaturatedInt(double integral) {
    const double low = integral >= -kFloorLimit ? integral : -kFloorLimit;
    const double clamped = low <= kFloorLimit ? low : kFloorLimit;
    return static_cast<int64_t>(clamped);
}

inline int64_t FloorToInt(double x) { return SaturatedInt(std::floor(x)); }

// x rounded to the nearest integer, ties to even, whatever rounding mode the caller's
// thread runs with. Only called on values already clamped to a small range.
inline double RoundHalfEven(double x) {
    const double down = std::floor(x);
    const double rest = x - down;
    if (rest > 0.5) return down + 1.0;
    if (rest < 0.5) return down;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

// A level or phase that is no longer finite as a float restarts from zero instead of
// poisoning every later call.
inline float FiniteFloatOrZero(double x) {
    return std::fabs(x) <= std::numeric_limits<float>::max() ? static_cast<float>(x) : 0.0f;
}

}  // namespace mod_osc
