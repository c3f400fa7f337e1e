// Drives the built oscillator library through the host library, for the oscillator's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"

namespace mod_osc_test {

enum Pin : int32_t {
    kPitch = 0,
    kPhase = 1,
    kSync = 2,
    kWaveform = 3,
    kOut = 4,
    kPitchAccuracy = 5,
    kSyncAccuracy = 6,
    kActive = 7,
    kVoltMode = 8,
    kSlew = 9,
    kHold = 10,
};

enum Waveform : int16_t {
    kOff = 0,
    kSine = 1,
    kSinic,
    kTri,
    kPeak,
    kDip,
    kHump,
    kSaw,
    kRipSaw1,
    kRipSaw2,
    kRamp,
    kRipRamp1,
    kRipRamp2,
    kSharkR,
    kSharkL,
    kPulse,
    kRnd,
    kRnd2,
    kPureSine,
    kPulse2,
};

enum VoltMode : int16_t { kOct = 0, kKhz = 1, kHz = 2 };

inline constexpr float kGuard = 12345.0f;  // marks output samples a call must not touch

inline std::shared_ptr<modhost::ModuleLibrary> OscLibrary() {
    static std::shared_ptr<modhost::ModuleLibrary> library =
        modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so");
    return library;
}

// The settings a test starts the oscillator with, delivered as a host does after opening.
struct Settings {
    int16_t waveform = kSaw;
    int16_t volt_mode = kKhz;
    int16_t pitch_accuracy = 1;
    int16_t sync_accuracy = 1;
    int16_t active = 1;
    int16_t hold = 0;
    float pitch = 0.0f;
    float phase = 0.0f;
    float sync = -1.0f;
    float slew = 0.0f;
    bool pitch_streams = false;
    bool phase_streams = false;
    bool sync_streams = false;
};

// One opened oscillator instance with its host.
class Osc {
public:
    explicit Osc(float sample_rate = 10000.0f, int32_t block = 64)
        : host(std::make_unique<modhost::Instance>(OscLibrary())) {
        host->SetSampleRate(sample_rate);
        host->SetBlockSize(block);
        host->Open();
    }

    void Start(const Settings& s) {
        host->SetEnum(kWaveform, s.waveform);
        host->SetEnum(kVoltMode, s.volt_mode);
        host->SetEnum(kPitchAccuracy, s.pitch_accuracy);
        host->SetEnum(kSyncAccuracy, s.sync_accuracy);
        host->SetEnum(kActive, s.active);
        host->SetEnum(kHold, s.hold);
        host->SetValue(kPitch, s.pitch);
        host->SetValue(kPhase, s.phase);
        host->SetValue(kSync, s.sync);
        host->SetValue(kSlew, s.slew);
        host->StartBlock();
        for (int32_t pin = 0; pin <= kHold; ++pin) {
            if (pin == kOut) continue;
            const bool streams = (pin == kPitch && s.pitch_streams) || (pin == kPhase && s.phase_streams) ||
                                 (pin == kSync && s.sync_streams);
            host->SendStatus(pin, streams ? PS_STREAMING : PS_CHANGED_ONCE);
        }
    }

    // Sets an enum and tells the module, as a host does when a choice changes.
    void Choose(int32_t pin, int16_t value) {
        host->SetEnum(pin, value);
        host->SendStatus(pin, PS_CHANGED_ONCE);
    }

    // Gives a sample pin a new constant value and tells the module.
    void Hold(int32_t pin, float value) {
        host->SetValue(pin, value);
        host->SendStatus(pin, PS_CHANGED_ONCE);
    }

    float* In(int32_t pin) { return host->Buffer(pin); }

    // Renders `count` samples as one call at the current place in the block, starting a
    // new block when this one is full; returns what the call wrote.
    std::vector<float> Run(int32_t count) {
        if (host->Clock() - host->BlockStart() + count > host->BlockSize()) host->StartBlock();
        const int32_t offset = host->Clock() - host->BlockStart();
        float* out = host->Buffer(kOut);
        std::fill_n(out + offset, count, kGuard);
        host->Process(count);
        return {out + offset, out + offset + count};
    }

    // Renders `total` samples in calls of `call` samples each.
    std::vector<float> RunCalls(int32_t total, int32_t call) {
        std::vector<float> all;
        while (static_cast<int32_t>(all.size()) < total) {
            const std::vector<float> part = Run(std::min(call, total - static_cast<int32_t>(all.size())));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    std::unique_ptr<modhost::Instance> host;
};

// The Saw writes its phase less a half, so a Saw render shows the phase at every sample.
inline double SawPhase(float out) { return out + 0.5; }

// The fraction of a cycle, for comparing phases.
inline double Fraction(double x) { return x - std::floor(x); }

}  // namespace mod_osc_test
