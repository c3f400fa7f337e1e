// Period-to-pitch conversions: a time sample in seconds or milliseconds to a pitch value.
#pragma once

#include <cmath>

namespace time_to_osc_pitch {

// Pitch volt scalings shared with the oscillator; a float of 1.0 is 10 V.
enum class PitchScale { kOctave, kKhz, kHz };
// How a time sample is read: 1 V is 1 s, or 1 V is 1 ms.
enum class TimeUnit { kSeconds, kMilliseconds };

// The constants are single-precision on purpose: the results must match the oscillator's
// own float rule for the same scaling.
inline constexpr float kLog10Of13_75 = 1.1383027f;  // 0 V in Oct is 13.75 Hz
inline constexpr float kLog2Of10Over10 = 0.3321928f;
// Stands in for a time at or below zero (or NaN) so the logarithm stays finite.
inline constexpr float kShortestOctaveTime = 1e-8f;

// Seconds of period per unit of time sample.
template <TimeUnit U>
inline constexpr float kSecondsPerSample = U == TimeUnit::kSeconds ? 10.0f : 0.01f;

// Khz and Hz: pitch = numerator / time, the numerator folding the time unit and the scaling.
template <PitchScale S, TimeUnit U>
inline constexpr float kQuotientNumerator =
    S == PitchScale::kKhz ? (U == TimeUnit::kSeconds ? 0.00001f : 0.01f)
                          : (U == TimeUnit::kSeconds ? 0.01f : 10.0f);

template <PitchScale S, TimeUnit U>
struct Conversion {
    static float Apply(float time) {
        if constexpr (S == PitchScale::kOctave) {
            // Written so that NaN also takes the guard.
            const float guarded = time > 0.0f ? time : kShortestOctaveTime;
            // Exact in double: both factors are floats.
            const double period = static_cast<double>(kSecondsPerSample<U>) * guarded;
            return static_cast<float>((-std::log10(period) - kLog10Of13_75) * kLog2Of10Over10);
        } else {
            // No guard: a zero time gives an infinite pitch of the zero's sign.
            return static_cast<float>(static_cast<double>(kQuotientNumerator<S, U>) / time);
        }
    }
};

}  // namespace time_to_osc_pitch
