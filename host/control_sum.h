// How a plug-in host's control value and the signal on the same input reach the module.
#pragma once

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

}  // namespace modhost
