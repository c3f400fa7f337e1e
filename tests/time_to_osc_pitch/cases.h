// Times and the pitches they convert to, shared by the kernel and the module tests.
#pragma once

#include <cmath>
#include <limits>

namespace time_to_osc_pitch_cases {

struct ConversionCase {
    const char* what;
    int pitch_mode;  // 0 Oct, 1 Khz, 2 Hz
    int time_mode;   // 0 (s), 1 (ms)
    float time;
    float pitch;
};

inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline const ConversionCase kCases[] = {
    {"Oct (s), 1 s", 0, 0, 0.1f, -0.3781360f},
    {"Khz (s), 1 s", 1, 0, 0.1f, 0.0001f},
    {"Hz (s), 1 s", 2, 0, 0.1f, 0.1f},
    {"Oct (s), 1/440 s is 5 V", 0, 0, 1.0f / 4400.0f, 0.5f},
    {"Oct (ms), 1 ms", 0, 1, 0.1f, 0.6184425f},
    {"Khz (ms), 1 ms", 1, 1, 0.1f, 0.1f},
    {"Hz (ms), 1 ms", 2, 1, 0.1f, 100.0f},
    // The Oct guard: zero, negative and NaN times all read as 1e-8.
    {"Oct (s), 0", 0, 0, 0.0f, 1.9472137f},
    {"Oct (s), -1", 0, 0, -1.0f, 1.9472137f},
    {"Oct (s), NaN", 0, 0, std::numeric_limits<float>::quiet_NaN(), 1.9472137f},
    {"Oct (ms), 0", 0, 1, 0.0f, 2.9437921f},
    {"Oct (ms), -1", 0, 1, -1.0f, 2.9437921f},
    {"Oct (ms), -0", 0, 1, -0.0f, 2.9437921f},
    // Khz and Hz divide unguarded.
    {"Khz (s), 0", 1, 0, 0.0f, kInf},
    {"Hz (ms), 0", 2, 1, 0.0f, kInf},
    {"Hz (s), -0", 2, 0, -0.0f, -kInf},
    {"Khz (s), -1", 1, 0, -1.0f, -0.00001f},
    {"Khz (ms), -1", 1, 1, -1.0f, -0.01f},
    {"Hz (s), -1", 2, 0, -1.0f, -0.01f},
    {"Hz (ms), -1", 2, 1, -1.0f, -10.0f},
};

// Infinities must match exactly; finite values to a millionth of their size.
inline bool PitchMatches(float got, float expected) {
    if (std::isinf(expected)) return got == expected;
    return std::fabs(got - expected) <= 1e-6f * std::fabs(expected);
}

}  // namespace time_to_osc_pitch_cases
