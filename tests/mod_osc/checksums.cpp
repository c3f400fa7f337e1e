// Every routine, shape, Phase loop, volt mode, sync accuracy and host rounding of the built
// oscillator, rendered over fixed inputs and held to the output checksums recorded beside it.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/mod_osc/checksum_table.h"
#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 64;
constexpr int32_t kBlocks = 5;
constexpr int32_t kCalls[] = {5, 17, 1, 41};  // one block, split unevenly

// The inputs come from integer steps alone, so every target feeds the same floats.
class Inputs {
public:
    explicit Inputs(uint32_t seed) : m_state(seed) {}
    // Uniform in [low, low + span), on a grid of 2^-24 of the span.
    float Next(float low, float span) {
        m_state = m_state * 1664525u + 1013904223u;
        return low + span * static_cast<float>(m_state >> 8) * 0x1p-24f;
    }

private:
    uint32_t m_state;
};

struct PitchRoutine {
    const char* name;
    bool streams;
    int16_t accuracy;
};

const PitchRoutine kPitchRoutines[] = {
    {"static-pitch", false, 1},
    {"block-pitch", true, 0},
    {"per-sample-pitch", true, 1},
};

struct VoltRange {
    const char* name;
    int16_t mode;
    float fixed;  // the static Pitch
    float low;    // the streaming Pitch's range, running backward through part of it
    float span;
};

const VoltRange kVoltRanges[] = {
    {"Oct", kOct, 0.62f, 0.45f, 0.3f},  // about 1 kHz, 300 Hz to 2 kHz
    {"Khz", kKhz, 0.09f, -0.03f, 0.15f},
    {"Hz", kHz, -0.7f, -1.0f, 2.0f},
};

struct SyncLine {
    const char* name;
    bool streams;
    int16_t accuracy;
    float first;  // the first Sync sample after Open, after the -1.0 that Open assumes
};

const SyncLine kSyncLines[] = {
    {"no-sync", false, 1, -1.0f},
    {"sync-low-first-1", true, 0, 1.0f},
    {"sync-low-first-0.5", true, 0, 0.5f},
    {"sync-high-first-1", true, 1, 1.0f},  // restarts at half an increment
    {"sync-high-first-0.5", true, 1, 0.5f},  // at a third
};

struct PhaseInput {
    const char* name;
    bool streams;
    float fixed;
};

const PhaseInput kPhaseInputs[] = {
    {"phase-0", false, 0.0f},
    {"phase-0.13", false, 0.13f},
    {"phase-streaming", true, 0.0f},
};

struct HostRounding {
    const char* name;
    int mode;
};

const HostRounding kHostRoundings[] = {
    {"nearest", FE_TONEAREST}, {"down", FE_DOWNWARD}, {"up", FE_UPWARD}, {"zero", FE_TOWARDZERO}};

struct Case {
    const PitchRoutine* pitch;
    const VoltRange* volt;
    const SyncLine* sync;
    int16_t waveform;
    const PhaseInput* phase;
    const HostRounding* rounding;

    std::string Name() const {
        return std::string(pitch->name) + "/" + volt->name + "/" + sync->name + "/w" + std::to_string(waveform) +
               "/" + phase->name + "/" + rounding->name;
    }
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const PitchRoutine& pitch : kPitchRoutines)
        for (const VoltRange& volt : kVoltRanges)
            for (const SyncLine& sync : kSyncLines)
                for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform)
                    for (const PhaseInput& phase : kPhaseInputs)
                        for (const HostRounding& rounding : kHostRoundings)
                            cases.push_back({&pitch, &volt, &sync, waveform, &phase, &rounding});
    return cases;
}

// Fills one block of every streaming input: Pitch, Phase, Sync (edges a few to a few
// dozen samples apart, some from exactly 0) and the Pulse2 slew, read at each call's start.
void FillBlock(Osc& osc, const Case& c, Inputs& inputs, int32_t block_index, float& sync_level, int32_t& until_flip) {
    float* pitch = osc.In(kPitch);
    float* phase = osc.In(kPhase);
    float* sync = osc.In(kSync);
    float* slew = osc.In(kSlew);
    for (int32_t i = 0; i < kBlock; ++i) {
        if (c.pitch->streams) pitch[i] = inputs.Next(c.volt->low, c.volt->span);
        if (c.phase->streams) phase[i] = inputs.Next(-0.9f, 1.8f);
        slew[i] = inputs.Next(-0.95f, 1.9f);
        if (!c.sync->streams) continue;
        if (block_index == 0 && i == 0) {
            sync_level = c.sync->first;
            until_flip = 9;
        } else if (--until_flip <= 0) {
            const bool rising = !(sync_level > 0.0f);
            const float draw = inputs.Next(0.0f, 1.0f);
            sync_level = rising ? 0.05f + draw : (draw < 0.25f ? 0.0f : -draw);
            until_flip = 3 + static_cast<int32_t>(inputs.Next(0.0f, 30.0f));
        }
        sync[i] = sync_level;
    }
}

uint64_t Checksum(const Case& c) {
    Osc osc(kRate, kBlock);
    osc.host->SetLogging(false);
    Settings s;
    s.waveform = c.waveform;
    s.volt_mode = c.volt->mode;
    s.pitch_accuracy = c.pitch->accuracy;
    s.sync_accuracy = c.sync->accuracy;
    s.pitch = c.volt->fixed;
    s.phase = c.phase->fixed;
    s.slew = 0.3f;
    s.pitch_streams = c.pitch->streams;
    s.phase_streams = c.phase->streams;
    s.sync_streams = c.sync->streams;
    osc.Start(s);
    Inputs inputs(12345u + static_cast<uint32_t>(c.waveform));
    float sync_level = -1.0f;
    int32_t until_flip = 0;
    OutputHash hash;
    for (int32_t b = 0; b < kBlocks; ++b) {
        FillBlock(osc, c, inputs, b, sync_level, until_flip);
        for (int32_t count : kCalls) {
            const int saved = std::fegetround();
            std::fesetround(c.rounding->mode);
            const std::vector<float> out = osc.Run(count);
            std::fesetround(saved);
            hash.Add(out);
        }
    }
    return hash.Value();
}

TEST(OscChecksums, EveryCombinationRendersTheRecordedBits) {
    const std::vector<Case> cases = AllCases();
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.Name());
    ExpectRecordedChecksums(MOD_OSC_CHECKSUMS, names, [&cases](size_t i) { return Checksum(cases[i]); });
}

}  // namespace
}  // namespace mod_osc_test
