// The sample rates the host drives modules at, for patches and plug-in hosts alike.
#pragma once

namespace modhost {

// Above 0 Hz and at most 10 MHz: beyond that the modules' per-sample increments lose their
// meaning. NaN and infinities are refused by the same comparisons.
constexpr double kMaxSampleRate = 1.0e7;

inline bool IsUsableSampleRate(double rate) { return rate > 0.0 && rate <= kMaxSampleRate; }

}  // namespace modhost
