// The period-to-pitch conversions, checked directly on the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "time_to_osc_pitch/conversion_render.h"
#include "time_to_osc_pitch/pitch_conversion.h"

namespace {

using time_to_osc_pitch::Conversion;
using time_to_osc_pitch::PitchScale;
using time_to_osc_pitch::TimeUnit;

// Taking each kernel's address gives the six conversions one plain type, float to float, so the
// tables below can hold them side by side.
constexpr auto kOctS = &Conversion<PitchScale::kOctave, TimeUnit::kSeconds>::Apply;
constexpr auto kOctMs = &Conversion<PitchScale::kOctave, TimeUnit::kMilliseconds>::Apply;
constexpr auto kKhzS = &Conversion<PitchScale::kKhz, TimeUnit::kSeconds>::Apply;
constexpr auto kKhzMs = &Conversion<PitchScale::kKhz, TimeUnit::kMilliseconds>::Apply;
constexpr auto kHzS = &Conversion<PitchScale::kHz, TimeUnit::kSeconds>::Apply;
constexpr auto kHzMs = &Conversion<PitchScale::kHz, TimeUnit::kMilliseconds>::Apply;

// Both time and pitch are in sample units, where 1.0 stands for 10 V.
struct ConversionCase {
    const char* what;
    float (*convert)(float);
    float time;
    float pitch;
};

// Worked row: 1/440 s is 1/440 V, a sample of 1/4400. The frequency is 440 Hz, 440 / 13.75 = 32 =
// 2^5, so the pitch is 5 V, a sample of 0.5.
const ConversionCase kCases[] = {
    {"Oct (s), 1 s", kOctS, 0.1f, -0.3781360f},
    {"Khz (s), 1 s", kKhzS, 0.1f, 0.0001f},
    {"Hz (s), 1 s", kHzS, 0.1f, 0.1f},
    {"Oct (s), 1/440 s is 5 V", kOctS, 1.0f / 4400.0f, 0.5f},
    {"Oct (ms), 1 ms", kOctMs, 0.1f, 0.6184425f},
    {"Khz (ms), 1 ms", kKhzMs, 0.1f, 0.1f},
    {"Hz (ms), 1 ms", kHzMs, 0.1f, 100.0f},
    // The Oct guard: zero, negative and NaN times all read as 1e-8.
    {"Oct (s), 0", kOctS, 0.0f, 1.9472137f},
    {"Oct (s), -1", kOctS, -1.0f, 1.9472137f},
    {"Oct (s), NaN", kOctS, std::numeric_limits<float>::quiet_NaN(), 1.9472137f},
    {"Oct (ms), 0", kOctMs, 0.0f, 2.9437921f},
    {"Oct (ms), -1", kOctMs, -1.0f, 2.9437921f},
    {"Oct (ms), -0", kOctMs, -0.0f, 2.9437921f},
    // Khz and Hz divide unguarded.
    {"Khz (s), 0", kKhzS, 0.0f, std::numeric_limits<float>::infinity()},
    {"Hz (ms), 0", kHzMs, 0.0f, std::numeric_limits<float>::infinity()},
    {"Hz (s), -0", kHzS, -0.0f, -std::numeric_limits<float>::infinity()},
    {"Khz (s), -1", kKhzS, -1.0f, -0.00001f},
    {"Khz (ms), -1", kKhzMs, -1.0f, -0.01f},
    {"Hz (s), -1", kHzS, -1.0f, -0.01f},
    {"Hz (ms), -1", kHzMs, -1.0f, -10.0f},
};

TEST(TimeToOscPitchConversion, ValuesOverTableOfTimes) {
    for (const ConversionCase& c : kCases) {
        const float got = c.convert(c.time);
        // An infinite expectation needs exact equality, since inf - inf is NaN and would fail a
        // nearness check. Equality also pins the sign, which separates a Time of 0 from -0.
        if (std::isinf(c.pitch)) {
            EXPECT_EQ(got, c.pitch) << c.what;
        } else {
            // The tolerance is relative, so a row expecting a pitch of 0 would have to match
            // exactly.
            EXPECT_NEAR(got, c.pitch, 1e-6 * std::fabs(c.pitch)) << c.what;
        }
    }
}

// Over periods from 0.1 ms to 100 s every routine must land on the pitch that makes an
// oscillator run at 1 / T in its scaling.
TEST(TimeToOscPitchConversion, MatchesIdealPitchOverWideRangeOfPeriods) {
    // seconds_per_sample is the period that a sample of 1.0 stands for: 10 V is 10 s or 10 ms.
    struct Routine {
        const char* what;
        float (*convert)(float);
        double seconds_per_sample;
        int scale;  // 0 Oct, 1 Khz, 2 Hz
    };
    const Routine routines[] = {
        {"Oct (s)", kOctS, 10.0, 0},   {"Oct (ms)", kOctMs, 0.01, 0}, {"Khz (s)", kKhzS, 10.0, 1},
        {"Khz (ms)", kKhzMs, 0.01, 1}, {"Hz (s)", kHzS, 10.0, 2},     {"Hz (ms)", kHzMs, 0.01, 2},
    };
    for (const Routine& r : routines) {
        // Geometric steps spread the 44 periods evenly over six decades.
        for (double period = 1e-4; period <= 100.0; period *= 1.37) {
            const float time = static_cast<float>(period / r.seconds_per_sample);
            // The period is worked out again from the rounded float, so the error of storing it as
            // a float is not charged to the conversion.
            const double exact_period = time * r.seconds_per_sample;
            const double frequency = 1.0 / exact_period;
            // Oct is 0 V at 13.75 Hz with 1 V per octave; the others are 1 V per kHz or per Hz. At
            // 1 ms, Khz gives 1000 / 10000 = 0.1 and Hz gives 100.
            const double ideal = r.scale == 0   ? std::log2(frequency / 13.75) / 10.0
                                 : r.scale == 1 ? frequency / 10000.0
                                                : frequency / 10.0;
            // Oct: 2e-7 of a float unit is 2 microvolts, well below a thousandth of a cent.
            const double tolerance = r.scale == 0 ? 2e-7 : 1e-6 * std::fabs(ideal);
            EXPECT_NEAR(r.convert(time), ideal, tolerance) << r.what << " T=" << period;
        }
    }
}

// Fills the output around and inside the stretch, so a write outside it or a skipped sample shows
// up.
constexpr float kGuard = 12345.0f;

TEST(TimeToOscPitchRender, EachSampleConvertedWithinTheStretchOnly) {
    using Hz = Conversion<PitchScale::kHz, TimeUnit::kMilliseconds>;
    // In ms, a sample of 1.0 is 10 ms, so 100 Hz and a pitch of 10.0; the zero gives infinity.
    const std::vector<float> time = {0.1f, 1.0f, 0.0f};
    std::vector<float> pitch(5, kGuard);
    // The output starts one element in, leaving a guard on each side of the three samples.
    time_to_osc_pitch::ConvertEachSample<Hz>(time.data(), pitch.data() + 1, 3);
    EXPECT_EQ(pitch, (std::vector<float>{kGuard, Hz::Apply(0.1f), 10.0f,
                                         std::numeric_limits<float>::infinity(), kGuard}));
}

TEST(TimeToOscPitchRender, OneConversionFillsTheStretch) {
    using Oct = Conversion<PitchScale::kOctave, TimeUnit::kSeconds>;
    std::vector<float> pitch(6, kGuard);
    // The time is a single value here, and all four samples must equal one Apply result exactly.
    time_to_osc_pitch::ConvertOnce<Oct>(1.0f / 4400.0f, pitch.data() + 1, 4);
    const float y = Oct::Apply(1.0f / 4400.0f);
    EXPECT_EQ(pitch, (std::vector<float>{kGuard, y, y, y, y, kGuard}));
}

}  // namespace
