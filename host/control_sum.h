// How a plug-in host's control value and the signal on the same input reach the module.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace modhost {

inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A silent signal (+0) gives the control as it is, a control at +0 the signal as it is;
// otherwise their sum. So a control alone, or a signal alone, reaches the module bit for
// bit, as a patch's value or its connection would. Callers sum in the module's
// floating-point state (se::SseState), so that a host's flush-to-zero changes no sum.
inline float SignalPlusControl(float control, float signal) {
    if (FloatBits(signal) == 0) return control;
    if (FloatBits(control) == 0) return signal;
    return control + signal;
}

// SignalPlusControl over a block, in a loop the compiler can vectorise: for a finite
// control other than -0, control + signal is the control itself where the signal is +0 or
// -0. Other controls (-0, NaN, infinities) go sample by sample.
inline void AddControlToSignal(float control, const float* signal, float* out, int32_t count) {
    if (FloatBits(control) == 0) {
        std::copy(signal, signal + count, out);
    } else if (std::isfinite(control) && FloatBits(control) != FloatBits(-0.0f)) {
        for (int32_t i = 0; i < count; ++i) out[i] = control + signal[i];
    } else {
        for (int32_t i = 0; i < count; ++i) out[i] = SignalPlusControl(control, signal[i]);
    }
}

}  // namespace modhost
