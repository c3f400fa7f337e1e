// Sample loops of the period-to-pitch converter: one conversion over a stretch of samples.
#pragma once

#include <algorithm>
#include <cstdint>

#include "time_to_osc_pitch/pitch_conversion.h"

namespace time_to_osc_pitch {

// A streaming time input: every sample is converted.
template <class Convert>
void ConvertEachSample(const float* time, float* pitch, int32_t count) {
    for (int32_t i = 0; i < count; ++i) pitch[i] = Convert::Apply(time[i]);
}

// A settled time input: one conversion, written to the whole stretch.
template <class Convert>
void ConvertOnce(float time, float* pitch, int32_t count) {
    std::fill_n(pitch, count, Convert::Apply(time));
}

}  // namespace time_to_osc_pitch
