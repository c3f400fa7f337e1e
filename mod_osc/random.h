// The linear congruential generator that the random shapes draw from.
#pragma once

#include <cstdint>

namespace mod_osc {

inline constexpr uint32_t kSeedAtOpen = 22222;

// One step; the new state read as a signed integer, scaled into [-0.5, 0.5).
inline double Draw(uint32_t& state) {
    state = state * 196314165u + 907633515u;
    return static_cast<int32_t>(state) * 0x1p-32;
}

}  // namespace mod_osc
