// A period converted to pitch drives the oscillator: its measured period must be that period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int32_t kBlock = 1024;

// Converter pins.
constexpr int32_t kTime = 0;
constexpr int32_t kConvertedPitch = 1;
constexpr int32_t kPitchMode = 2;
constexpr int32_t kTimeMode = 3;
// Oscillator pins.
constexpr int32_t kOscPitch = 0;
constexpr int32_t kWaveform = 3;
constexpr int32_t kModOut = 4;
constexpr int32_t kActive = 7;
constexpr int32_t kVoltMode = 8;
constexpr int16_t kSaw = 7;

std::string ModulePath(const char* file) { return std::string(MODHOST_MODULE_DIR) + "/" + file; }

std::unique_ptr<modhost::Instance> Opened(const char* file) {
    auto instance = std::make_unique<modhost::Instance>(modhost::ModuleLibrary::Load(ModulePath(file)));
    instance->SetLogging(false);
    instance->SetSampleRate(kSampleRate);
    instance->SetBlockSize(kBlock);
    instance->Open();
    return instance;
}

// Renders the converter into the oscillator's Pitch, source first in every block, and
// measures the oscillator's period in seconds from the saw's drops: their spacing over at
// least two cycles and many thousand samples.
double MeasuredPeriod(int16_t pitch_mode, int16_t time_mode, double period) {
    auto converter = Opened("time_to_osc_pitch.so");
    auto osc = Opened("mod_osc.so");
    osc->BindBuffer(kOscPitch, converter->Buffer(kConvertedPitch));
    converter->SetEnum(kPitchMode, pitch_mode);
    converter->SetEnum(kTimeMode, time_mode);
    // 1 V is 1 s or 1 ms; a sample of 1.0 is 10 V.
    const double volts = time_mode == 0 ? period : period * 1000.0;
    converter->SetValue(kTime, static_cast<float>(volts / 10.0));
    osc->SetEnum(kWaveform, kSaw);
    osc->SetEnum(kActive, 1);
    osc->SetEnum(kVoltMode, pitch_mode);

    const double period_samples = period * kSampleRate;
    const int64_t length = static_cast<int64_t>(std::max(3.0 * period_samples, 40000.0)) + kBlock;
    float previous = 0.0f;
    int64_t first_drop = -1;
    int64_t last_drop = -1;
    int drops = 0;
    for (int64_t start = 0; start < length; start += kBlock) {
        converter->StartBlock();
        if (start == 0) converter->SendInitialStatus();
        // A settled converter asks to sleep; its output then holds as it is.
        if (converter->Sleeping()) {
            converter->Skip(kBlock);
        } else {
            converter->Process(kBlock);
        }
        // The oscillator takes the settled pitch at its notification, so it hears of its
        // inputs only once the converter's first block is written.
        osc->StartBlock();
        if (start == 0) osc->SendInitialStatus();
        osc->Process(kBlock);
        const float* out = osc->Buffer(kModOut);
        for (int32_t i = 0; i < kBlock; ++i) {
            if (start + i > 0 && out[i] < previous - 0.5f) {
                if (first_drop < 0) first_drop = start + i;
                last_drop = start + i;
                ++drops;
            }
            previous = out[i];
        }
    }
    if (drops < 3) return -1.0;
    return static_cast<double>(last_drop - first_drop) / (drops - 1) / kSampleRate;
}

TEST(RoundTripPeriodToPitch, OscillatorRunsAtTheConvertedPeriodInEveryPitchMode) {
    if (!std::filesystem::exists(ModulePath("mod_osc.so"))) GTEST_SKIP() << "mod_osc.so is not built";
    const char* mode_names[] = {"Oct", "Khz", "Hz"};
    for (int16_t pitch_mode = 0; pitch_mode < 3; ++pitch_mode) {
        for (int16_t time_mode = 0; time_mode < 2; ++time_mode) {
            for (double period : {0.001, 0.0037, 0.01, 0.137, 1.0, 10.0}) {
                const double measured = MeasuredPeriod(pitch_mode, time_mode, period);
                EXPECT_NEAR(measured, period, 0.001 * period)
                    << mode_names[pitch_mode] << (time_mode == 0 ? " (s)" : " (ms)") << " T=" << period;
            }
        }
    }
}

}  // namespace
