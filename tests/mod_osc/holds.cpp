// The holds and input guards at the edges of the sample loops: huge and non-finite Pitch
// and Phase samples, long calls, sync restarts from huge increments, held to recorded bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/mod_osc/checksum_table.h"
#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kUnitRate = 10000.0f;  // the Khz factor is exactly 1 here

bool WithinHalf(const std::vector<float>& out) {
    return std::all_of(out.begin(), out.end(), [](float v) { return std::fabs(v) <= 0.5f; });
}

// Sync samples of a rising edge every ten samples, from -0.5 to 1.0: each restart runs two
// thirds of the edge's increment.
void FillSyncEdges(Osc& osc) {
    float* sync = osc.In(kSync);
    for (int32_t i = 0; i < osc.host->BlockSize(); ++i) sync[i] = i % 10 < 5 ? -0.5f : 1.0f;
}

// One recorded case: the settings, the sample rate, how long and in what calls it renders.
struct HoldCase {
    std::string name;
    float rate;
    Settings settings;
    int32_t total;
    int32_t call;
};

uint64_t Render(const HoldCase& c) {
    Osc osc(c.rate, 64);
    osc.host->SetLogging(false);
    osc.Start(c.settings);
    if (c.settings.sync_streams) FillSyncEdges(osc);
    OutputHash hash;
    for (int32_t done = 0; done < c.total; done += c.call) hash.Add(osc.Run(std::min(c.call, c.total - done)));
    return hash.Value();
}

std::string WaveformName(int16_t waveform) {
    std::string name = std::to_string(waveform);
    name.insert(name.begin(), 'w');
    return name;
}

// A huge Phase is held to a whole number of cycles; over a long render every shape keeps
// running as at the held value. The Khz steps of this pitch lie on a grid so coarse that the
// positions are exact at any whole number of cycles up to the hold; the Oct steps use every
// bit of a double, so that their positions round where the hold puts them (2^24, not less).
void AddHugePhases(std::vector<HoldCase>& cases) {
    const struct {
        const char* name;
        float value;
    } phases[] = {{"2^24", 0x1p24f}, {"2^24+2", 0x1p24f + 2.0f}, {"3e38", 3e38f}};
    const struct {
        const char* name;
        int16_t mode;
        float pitch;
    } modes[] = {{"", kKhz, 0.013f}, {"-oct", kOct, 0.13f}};
    for (const auto& mode : modes)
        for (const auto& phase : phases)
            for (bool streams : {false, true})
                for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                    Settings s;
                    s.waveform = waveform;
                    s.volt_mode = mode.mode;
                    s.pitch = mode.pitch;
                    s.phase = phase.value;
                    s.phase_streams = streams;
                    s.slew = 0.3f;
                    cases.push_back({std::string("phase-") + phase.name + (streams ? "-streaming" : "-static") +
                                         mode.name + "/" + WaveformName(waveform),
                                     kUnitRate, s, 20000, 64});
                }
}

// The exact sine over many cycles of a slow pitch, shifted by the Phase.
void AddSlowPureSine(std::vector<HoldCase>& cases) {
    for (bool streams : {false, true}) {
        Settings s;
        s.waveform = kPureSine;
        s.pitch = 0.000123f;
        s.phase = 0.37f;
        s.phase_streams = streams;
        cases.push_back({std::string("puresine-slow") + (streams ? "-streaming" : "-static"), kUnitRate, s, 50000, 64});
    }
    // Steps of 2^-13 cycles shifted by 2^-38 pass within 2^-38 cycles of the half cycle, where
    // the sine of an argument just past pi is a tiny difference: a change of one ulp in the
    // argument 2 pi f shows in the sample.
    for (bool streams : {false, true}) {
        Settings s;
        s.waveform = kPureSine;
        s.pitch = 0x1p-13f;
        s.phase = 0x1p-38f;
        s.phase_streams = streams;
        cases.push_back(
            {std::string("puresine-near-half-cycle") + (streams ? "-streaming" : "-static"), kUnitRate, s, 50000, 64});
    }
}

struct PitchRoutine {
    const char* name;
    bool streams;
    int16_t accuracy;
};

const PitchRoutine kRoutines[] = {{"static", false, 1}, {"block", true, 0}, {"per-sample", true, 1}};

// Pitches whose increments, up to about a million cycles per sample, the loops still
// compute exactly: Oct from 21 V to the 31 V end of the octave rule at 44.1 kHz, and Khz
// increments far beyond a cycle per sample. Each with and without sample-accurate sync.
void AddExactLargePitches(std::vector<HoldCase>& cases) {
    const struct {
        const char* name;
        int16_t mode;
        float rate;
        float pitch;
    } pitches[] = {
        {"oct-21V", kOct, 44100.0f, 2.1f},      {"oct-25V", kOct, 44100.0f, 2.5f},
        {"oct-30.9V", kOct, 44100.0f, 3.09f},   {"oct-31V", kOct, 44100.0f, 3.1f},
        {"khz-600", kKhz, kUnitRate, 600.37f},  {"khz-5000", kKhz, kUnitRate, 5000.29f},
        {"khz-1e5", kKhz, kUnitRate, 100000.4f}, {"khz-1e6", kKhz, kUnitRate, 1000000.3f},
    };
    for (const auto& pitch : pitches)
        for (const PitchRoutine& routine : kRoutines)
            for (bool sync : {false, true})
                for (bool phase_streams : {false, true})
                    for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                        Settings s;
                        s.waveform = waveform;
                        s.volt_mode = pitch.mode;
                        s.pitch = pitch.pitch;
                        s.phase = 0.3f;
                        s.slew = 0.3f;
                        s.pitch_streams = routine.streams;
                        s.pitch_accuracy = routine.accuracy;
                        s.sync_streams = sync;
                        s.phase_streams = phase_streams;
                        cases.push_back({std::string("exact-") + pitch.name + "/" + routine.name +
                                             (sync ? "/sync" : "/no-sync") +
                                             (phase_streams ? "/phase-streaming/" : "/phase-static/") +
                                             WaveformName(waveform),
                                         pitch.rate, s, 400, 50});
                    }
}

// Khz pitches far beyond any usable increment, with sample-accurate restarts: the
// samples right after each restart show the held increment the restart ran from.
void AddHeldKhzRestarts(std::vector<HoldCase>& cases) {
    const struct {
        const char* name;
        float value;
    } pitches[] = {{"5e12", 5e12f}, {"1e13", 1e13f}, {"2e13", 2e13f}, {"4e13", 4e13f}};
    for (const auto& pitch : pitches)
        for (const PitchRoutine& routine : kRoutines)
            for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                Settings s;
                s.waveform = waveform;
                s.pitch = pitch.value;
                s.phase = 0.3f;
                s.pitch_streams = routine.streams;
                s.pitch_accuracy = routine.accuracy;
                s.sync_streams = true;
                cases.push_back({std::string("held-khz-") + pitch.name + "/" + routine.name + "/" +
                                     WaveformName(waveform),
                                 kUnitRate, s, 200, 50});
            }
}

std::vector<HoldCase> AllCases() {
    std::vector<HoldCase> cases;
    AddHugePhases(cases);
    AddSlowPureSine(cases);
    AddExactLargePitches(cases);
    AddHeldKhzRestarts(cases);
    return cases;
}

TEST(OscHolds, HugePitchesAndPhasesRenderTheRecordedBits) {
    const std::vector<HoldCase> cases = AllCases();
    std::vector<std::string> names;
    for (const HoldCase& c : cases) names.push_back(c.name);
    ExpectRecordedChecksums(MOD_OSC_HOLD_CHECKSUMS, names, [&cases](size_t i) { return Render(cases[i]); });
}

TEST(OscHolds, HeldKhzRestartsStayWithinTheShapesRange) {
    for (const HoldCase& c : AllCases()) {
        if (c.name.rfind("held-", 0) != 0) continue;
        Osc osc(c.rate, 64);
        osc.Start(c.settings);
        FillSyncEdges(osc);
        EXPECT_TRUE(WithinHalf(osc.RunCalls(c.total, c.call))) << c.name;
    }
}

// The increment formulas at 25 V and 44.1 kHz, 13.75 x 2^25 / 44100 cycles per sample, put
// the Saw's second sample at the increment's fraction less a half.
TEST(OscHolds, A25VoltOctavePitchRunsItsExactIncrement) {
    for (const PitchRoutine& routine : kRoutines) {
        Osc osc(44100.0f);
        Settings s;
        s.waveform = kSaw;
        s.volt_mode = kOct;
        s.pitch = 2.5f;
        s.pitch_streams = routine.streams;
        s.pitch_accuracy = routine.accuracy;
        osc.Start(s);
        const std::vector<float> out = osc.Run(2);
        EXPECT_EQ(out[0], -0.5f) << routine.name;
        EXPECT_EQ(out[1], 0.482421875f) << routine.name;
    }
}

// The top of the octave rule in one long call at every sample rate a host uses.
TEST(OscHolds, ThirtyOneVoltsInOneLongCallKeepsTheSineWithinItsRange) {
    for (float rate : {kUnitRate, 22050.0f, 44100.0f, 192000.0f}) {
        Osc osc(rate, 4096);
        Settings s;
        s.waveform = kSine;
        s.volt_mode = kOct;
        s.pitch = 3.1f;
        s.pitch_streams = true;
        osc.Start(s);
        EXPECT_TRUE(WithinHalf(osc.Run(4096))) << rate;
    }
}

// An infinite increment loses the phase for the rest of the call; the next call starts
// the cycle again at 0.
TEST(OscHolds, AnInfinitePitchSampleGivesNaNAfterItAndTheNextCallRestartsAtZero) {
    const struct {
        const char* name;
        float first, second;
    } poisons[] = {{"+inf", kInf, 0.01f}, {"-inf", -kInf, 0.01f}, {"+inf then -inf", kInf, -kInf}};
    for (const auto& poison : poisons)
        for (int16_t volt_mode : {kKhz, kHz})
            for (int16_t waveform : {kSine, kTri, kSaw, kDip, kPureSine}) {
                Osc osc(kUnitRate);
                Settings s;
                s.waveform = waveform;
                s.volt_mode = volt_mode;
                s.pitch = 0.01f;
                s.pitch_streams = true;
                osc.Start(s);
                float* pitch = osc.In(kPitch);
                pitch[5] = poison.first;
                pitch[9] = poison.second;
                const std::vector<float> poisoned = osc.Run(16);
                for (int32_t i = 0; i < 16; ++i)
                    EXPECT_EQ(std::isnan(poisoned[i]), i > 5) << poison.name << ", waveform " << waveform << ", " << i;
                // The next call, with a sound Pitch, runs as a fresh oscillator does.
                Osc fresh(kUnitRate);
                fresh.Start(s);
                EXPECT_EQ(osc.Run(16), fresh.Run(16)) << poison.name << ", waveform " << waveform;
            }
}

// A static Phase that is not finite makes the whole call NaN and restarts the cycle at 0;
// a streaming one makes only its own samples NaN and leaves the phase running.
TEST(OscHolds, ANonFinitePhaseGivesNaNAndOnlyAStaticOneRestartsThePhase) {
    for (float bad : {kNaN, kInf, -kInf})
        for (int16_t waveform : {kSine, kTri, kSaw, kHump, kPureSine}) {
            Settings s;
            s.waveform = waveform;
            s.pitch = 0.013f;

            Osc fixed(kUnitRate);
            fixed.Start(s);
            fixed.Run(7);
            fixed.Hold(kPhase, bad);
            const std::vector<float> lost = fixed.Run(10);
            EXPECT_TRUE(std::all_of(lost.begin(), lost.end(), [](float v) { return std::isnan(v); }))
                << bad << ", waveform " << waveform;
            fixed.Hold(kPhase, 0.0f);
            Osc fresh(kUnitRate);
            fresh.Start(s);
            EXPECT_EQ(fixed.Run(20), fresh.Run(20)) << bad << ", waveform " << waveform;

            Settings streaming = s;
            streaming.phase_streams = true;
            Osc stream(kUnitRate);
            stream.Start(streaming);
            float* phase = stream.In(kPhase);
            phase[3] = bad;
            phase[11] = bad;
            const std::vector<float> out = stream.Run(20);
            Osc sound(kUnitRate);
            sound.Start(streaming);
            const std::vector<float> expected = sound.Run(20);
            for (int32_t i = 0; i < 20; ++i) {
                if (i == 3 || i == 11) {
                    EXPECT_TRUE(std::isnan(out[i])) << bad << ", waveform " << waveform << ", " << i;
                } else {
                    EXPECT_EQ(out[i], expected[i]) << bad << ", waveform " << waveform << ", " << i;
                }
            }
            phase[3] = phase[11] = 0.0f;
            EXPECT_EQ(stream.Run(20), sound.Run(20)) << bad << ", waveform " << waveform;
        }
}

}  // namespace
}  // namespace mod_osc_test
