// Sample loops of the cross mixer: one law applied over a stretch of samples.
#pragma once

#include <cstdint>

#include "x_mix/mix_laws.h"

namespace x_mix {

// A streaming control: new gains for every sample.
template <class Law>
void MixWithControlStream(const float* signal_a, const float* signal_b, const float* mix,
                          float* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Gains g = Law::Compute(mix[i]);
        out[i] = static_cast<float>(g.a * signal_a[i] + g.b * signal_b[i]);
    }
}

// A settled control: one set of gains for the whole stretch.
template <class Law>
void MixWithFixedControl(const float* signal_a, const float* signal_b, float mix, float* out,
                         int32_t count) {
    const Gains g = Law::Compute(mix);
    const double gain_a = g.a;
    const double gain_b = g.b;
    for (int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(gain_a * signal_a[i] + gain_b * signal_b[i]);
    }
}

}  // namespace x_mix
