// The period-to-pitch conversions, checked directly on the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "time_to_osc_pitch/conversion_render.h"
#include "time_to_osc_pitch/pitch_conversion.h"
#include "tests/time_to_osc_pitch/cases.h"

namespace {

using time_to_osc_pitch::Conversion;
using time_to_osc_pitch::PitchScale;
using time_to_osc_pitch::TimeUnit;

// Checks the conversion kernels as plain functions, with no module or host around them. The table
// test picks a kernel by its two modes and compares it with the shared cases, and the sweep
// compares each kernel with an ideal computed in double. The last two tests run the buffer loops
// between guard values to show that they write just the samples asked for.
constexpr auto kOctS = &Conversion<PitchScale::kOctave, TimeUnit::kSeconds>::Apply;
constexpr auto kOctMs = &Conversion<PitchScale::kOctave, TimeUnit::kMilliseconds>::Apply;
constexpr auto kKhzS = &Conversion<PitchScale::kKhz, TimeUnit::kSeconds>::Apply;
constexpr auto kKhzMs = &Conversion<PitchScale::kKhz, TimeUnit::kMilliseconds>::Apply;
constexpr auto kHzS = &Conversion<PitchScale::kHz, TimeUnit::kSeconds>::Apply;
constexpr auto kHzMs = &Conversion<PitchScale::kHz, TimeUnit::kMilliseconds>::Apply;

// By pitch mode, then time mode, as the module's choice lists number them.
constexpr float (*kByModes[3][2])(float) = {{kOctS, kOctMs}, {kKhzS, kKhzMs}, {kHzS, kHzMs}};

TEST(TimeToOscPitchConversion, ValuesOverTableOfTimes) {
    for (const auto& c : time_to_osc_pitch_cases::kCases) {
        // Modes 2 and 1 pick Hz with milliseconds, for example, where 0.1 must give 100.
        const float got = kByModes[c.pitch_mode][c.time_mode](c.time);
        EXPECT_TRUE(time_to_osc_pitch_cases::PitchMatches(got, c.pitch)) << c.what << ": " << got;
    }
}

// Over periods from 0.1 ms to 100 s every routine must land on the pitch that makes an
// oscillator run at 1 / T in its scaling.
TEST(TimeToOscPitchConversion, MatchesIdealPitchOverWideRangeOfPeriods) {
    struct Routine {
        const char* what;
        float (*convert)(float);
        // The period that an input of 1.0 stands for: 0.1 is 1 s in one time mode and 1 ms in the
        // other, hence 10.0 and 0.01.
        double seconds_per_sample;
        int scale;  // 0 Oct, 1 Khz, 2 Hz
    };
    const Routine routines[] = {
        {"Oct (s)", kOctS, 10.0, 0},   {"Oct (ms)", kOctMs, 0.01, 0}, {"Khz (s)", kKhzS, 10.0, 1},
        {"Khz (ms)", kKhzMs, 0.01, 1}, {"Hz (s)", kHzS, 10.0, 2},     {"Hz (ms)", kHzMs, 0.01, 2},
    };
    for (const Routine& r : routines) {
        // Grows geometrically, so short and long periods are sampled equally densely: 44 periods
        // per routine.
        for (double period = 1e-4; period <= 100.0; period *= 1.37) {
            const float time = static_cast<float>(period / r.seconds_per_sample);
            // The period is recomputed from the rounded float, so the rounding of the input isn't
            // counted as an error of the kernel.
            const double exact_period = time * r.seconds_per_sample;
            const double frequency = 1.0 / exact_period;
            // For 440 Hz the octave scale gives log2(440 / 13.75) / 10 = 0.5, the Khz scale 0.044
            // and the Hz scale 44.
            const double ideal = r.scale == 0   ? std::log2(frequency / 13.75) / 10.0
                                 : r.scale == 1 ? frequency / 10000.0
                                                : frequency / 10.0;
            // Oct: 2e-7 of a float unit is 2 microvolts, well below a thousandth of a cent.
            const double tolerance = r.scale == 0 ? 2e-7 : 1e-6 * std::fabs(ideal);
            EXPECT_NEAR(r.convert(time), ideal, tolerance) << r.what << " T=" << period;
        }
    }
}

constexpr float kGuard = 12345.0f;

TEST(TimeToOscPitchRender, EachSampleConvertedWithinTheStretchOnly) {
    using Hz = Conversion<PitchScale::kHz, TimeUnit::kMilliseconds>;
    const std::vector<float> time = {0.1f, 1.0f, 0.0f};
    std::vector<float> pitch(5, kGuard);
    // Writes elements 1 to 3 of five, so both end guards must survive. An input of 1.0 is 10 ms,
    // or 100 Hz, hence 10; zero divides to infinity.
    time_to_osc_pitch::ConvertEachSample<Hz>(time.data(), pitch.data() + 1, 3);
    EXPECT_EQ(pitch, (std::vector<float>{kGuard, Hz::Apply(0.1f), 10.0f,
                                         std::numeric_limits<float>::infinity(), kGuard}));
}

TEST(TimeToOscPitchRender, OneConversionFillsTheStretch) {
    using Oct = Conversion<PitchScale::kOctave, TimeUnit::kSeconds>;
    std::vector<float> pitch(6, kGuard);
    // Four of six elements are filled, and each must equal the kernel's own result exactly.
    time_to_osc_pitch::ConvertOnce<Oct>(1.0f / 4400.0f, pitch.data() + 1, 4);
    const float y = Oct::Apply(1.0f / 4400.0f);
    EXPECT_EQ(pitch, (std::vector<float>{kGuard, y, y, y, y, kGuard}));
}

}  // namespace
