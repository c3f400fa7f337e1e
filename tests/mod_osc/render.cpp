// The oscillator's render routines through the library: shapes, increments, carry, bad input.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

// Compares rendered samples with values worked out by hand or by a reference run: the shapes, the
// step each pitch gives, the phase carried between calls, and the behaviour on broken inputs and
// sample rates. A test fills Settings, hands them to Osc::Start, may then edit input buffers
// directly, and renders with Run or RunCalls. Much of the arithmetic rests on the 10 kHz rate in
// Khz mode and on the Saw, which is the phase less a half. Each instance carries its phase from
// call to call, so the order of the calls within a test matters.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// At 10 kHz the Khz factor is exactly 1: a Pitch sample is the increment itself.
constexpr float kUnitRate = 10000.0f;

// Expected shapes at x = 0, 1/8, ..., 7/8 (the table points and their mirror images).
struct ShapeRow {
    int16_t waveform;
    // Entry i is the value at i/8 of a cycle, so a render with a step of 1/8 meets entry i % 8 at
    // sample i.
    double at[8];
};

// The entries follow from simple formulas and can be checked by hand. RipSaw1 is x squared less a
// half, so 3/4 gives 0.5625 - 0.5 = 0.0625; RipSaw2 uses the fourth power, and the RipRamps mirror
// both. Pulse is still high at exactly 1/2, which gives five high samples and three low ones. Rnd,
// Rnd2 and Pulse2 have no row.
const ShapeRow kShapes[] = {
    {kSine, {0, 0.353553, 0.5, 0.353553, 0, -0.353553, -0.5, -0.353553}},
    {kSinic, {0, 0.375, 0.5, 0.375, 0, -0.375, -0.5, -0.375}},
    {kTri, {0, 0.25, 0.5, 0.25, 0, -0.25, -0.5, -0.25}},
    {kPeak, {0, 0.125, 0.5, 0.125, 0, -0.125, -0.5, -0.125}},
    {kDip, {0.5, 0.0625, -0.25, -0.4375, -0.5, -0.4375, -0.25, 0.0625}},
    {kHump, {-0.5, -0.0625, 0.25, 0.4375, 0.5, 0.4375, 0.25, -0.0625}},
    {kSaw, {-0.5, -0.375, -0.25, -0.125, 0, 0.125, 0.25, 0.375}},
    {kRipSaw1, {-0.5, -0.484375, -0.4375, -0.359375, -0.25, -0.109375, 0.0625, 0.265625}},
    {kRipSaw2, {-0.5, -0.499755859375, -0.49609375, -0.48022460937, -0.4375, -0.34741210937, -0.18359375,
                0.08618164062}},
    {kRamp, {0.5, 0.375, 0.25, 0.125, 0, -0.125, -0.25, -0.375}},
    {kRipRamp1, {0.5, 0.265625, 0.0625, -0.109375, -0.25, -0.359375, -0.4375, -0.484375}},
    {kRipRamp2, {0.5, 0.086181640625, -0.18359375, -0.34741210937, -0.4375, -0.48022460937, -0.49609375,
                 -0.499755859375}},
    {kSharkR, {0.5, 0.484375, 0.4375, 0.359375, 0.25, 0.109375, -0.0625, -0.265625}},
    {kSharkL, {-0.5, -0.265625, -0.0625, 0.109375, 0.25, 0.359375, 0.4375, 0.484375}},
    {kPulse, {0.5, 0.5, 0.5, 0.5, 0.5, -0.5, -0.5, -0.5}},
    {kPureSine, {0, 0.353553, 0.5, 0.353553, 0, -0.353553, -0.5, -0.353553}},
};

struct RoutineCase {
    const char* name;
    bool pitch_streams;
    int16_t pitch_accuracy;
};

// Streaming and High accuracy together select the per-sample routine; either one alone leaves the
// block routine, which is therefore entered in two ways.
const RoutineCase kEighthRoutines[] = {
    {"RenderBlock, static pitch", false, 1},
    {"RenderBlock, streaming pitch", true, 0},
    {"RenderLinear", true, 1},
};

TEST(OscRender, EveryStatelessShapeAtItsPositionsInEveryLinearRoutineAndPhaseLoop) {
    for (const RoutineCase& routine : kEighthRoutines)
        for (bool phase_streams : {false, true})
            for (const ShapeRow& shape : kShapes) {
                Osc osc(kUnitRate);
                Settings s;
                s.waveform = shape.waveform;
                // An eighth is exact in binary, so the phase adds up without error and Pulse meets
                // its edge at precisely 1/2 on sample 4.
                s.pitch = 0.125f;
                s.pitch_streams = routine.pitch_streams;
                s.pitch_accuracy = routine.pitch_accuracy;
                s.phase_streams = phase_streams;
                osc.Start(s);
                // Three calls that split the cycles unevenly: the phase carries across them.
                const std::vector<float> out = [&] {
                    // Calls of 3, 7 and 14 samples make 24, or three whole cycles, and the first
                    // two boundaries fall inside a cycle. A phase lost or shifted at a call
                    // boundary would put the later samples on the wrong table entry.
                    std::vector<float> all = osc.Run(3);
                    for (int n : {7, 14}) {
                        const std::vector<float> more = osc.Run(n);
                        all.insert(all.end(), more.begin(), more.end());
                    }
                    return all;
                }();
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_NEAR(out[i], shape.at[i % 8], 2e-6)
                        << routine.name << ", phase streams " << phase_streams << ", waveform " << shape.waveform
                        << ", sample " << i;
            }
}

// Hump tops out at mid-cycle, SharkR at the start of the cycle, and SharkL only
// approaches +0.5 at its end: a hair away from those points each lies below +0.5,
// as 0.5 less a square rounded down must.
TEST(OscRender, HumpAndTheSharksReachPlusAHalfOnlyAtTheirTop) {
    // Hump needs two steps of a quarter to reach its top at 1/2, so sample 2 is examined; the
    // sharks are examined at sample 0. The negative hair puts SharkL just before the end of its
    // cycle.
    struct Case {
        int16_t waveform;
        float phase;     // static Phase input: the hair
        int32_t sample;  // sample at which x is the top plus the hair
    } cases[] = {{kHump, 1e-9f, 2}, {kSharkR, 1e-9f, 0}, {kSharkR, 1e-6f, 0}, {kSharkL, -1e-9f, 0}};
    for (const Case& c : cases) {
        Osc osc(kUnitRate);
        osc.Start({.waveform = c.waveform, .pitch = 0.25f, .phase = c.phase});
        const std::vector<float> out = osc.Run(4);
        // The hair squared is 1e-18, or 1e-12 in the larger case, and both vanish when 0.5 less
        // that square is rounded to the nearest float. The result would then be 0.5 itself and
        // fail this strict comparison.
        EXPECT_LT(out[c.sample], 0.5f) << "waveform " << c.waveform << ", phase " << c.phase;
        EXPECT_GT(out[c.sample], 0.4999f) << "waveform " << c.waveform << ", phase " << c.phase;
    }
}

TEST(OscRender, OctaveRoutineRunsTheSameShapesAtItsOwnIncrement) {
    for (bool phase_streams : {false, true})
        for (const ShapeRow& shape : kShapes) {
            // The table's increment is a hair off an eighth, which moves Pulse's edge sample.
            if (shape.waveform == kPulse) continue;
            // The rate is 220 Hz, so 27.5 / 220 = 1/8. The shape table can thus be used again for
            // the exponential pitch law.
            Osc osc(27.5f * 8.0f);  // 1 V (27.5 Hz) is an eighth of a cycle per sample
            Settings s;
            s.waveform = shape.waveform;
            s.volt_mode = kOct;
            s.pitch = 0.1f;
            s.pitch_streams = true;
            s.phase_streams = phase_streams;
            osc.Start(s);
            // The calls are 5, 5, 5 and 1 samples long, so this routine's phase is carried across
            // uneven boundaries too. The tolerance below is wider than in the linear test because
            // the step is only close to 1/8.
            const std::vector<float> out = osc.RunCalls(16, 5);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], shape.at[i % 8], 1e-5) << "waveform " << shape.waveform << ", sample " << i;
        }
}

// Follows one phase by hand. Going up it takes 0, 0.3, 0.6 and 0.9, and the next value, 1.2, is
// carried over as 0.2. After one step of -0.1 it goes down from 0.1 through -0.2, which must be
// written as 0.8 and not as a value below the Saw's range.
TEST(OscRender, SawRunsForwardAndBackwardAndWrapsAtTheEndOfEachCall) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.3f;
    osc.Start(s);
    const std::vector<float> up = osc.Run(4);
    const std::vector<float> expected_up = {-0.5f, -0.2f, 0.1f, 0.4f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(up[i], expected_up[i], 1e-6);
    osc.Hold(kPitch, -0.1f);
    EXPECT_NEAR(osc.Run(1)[0], -0.3, 1e-6);  // the phase carried: 0.2
    osc.Hold(kPitch, -0.3f);
    const std::vector<float> down = osc.Run(4);  // from 0.1
    const std::vector<float> expected_down = {-0.4f, 0.3f, 0.0f, -0.3f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(down[i], expected_down[i], 1e-6);
    EXPECT_NEAR(osc.Run(1)[0], 0.4, 1e-6);  // 0.9
}

// The stored phase advances by 0.05 per sample whatever the input does. After seven samples it is
// 0.35, so the three single samples that follow must show 0.35, 0.40 and 0.45. If the input of
// 0.25 had leaked into the stored phase, they would all be off.
TEST(OscRender, ThePhaseInputShiftsTheWaveButNeverTheStoredPhase) {
    for (bool streams : {false, true}) {
        Osc osc(kUnitRate);
        Settings s;
        s.pitch = 0.05f;
        s.phase = 0.25f;
        s.phase_streams = streams;
        osc.Start(s);
        // A streaming input just changes its samples; a static one is announced.
        const auto set_phase = [&](float p) {
            if (streams) {
                osc.host->SetValue(kPhase, p);
            } else {
                osc.Hold(kPhase, p);
            }
        };
        EXPECT_NEAR(osc.Run(1)[0], -0.25, 1e-6);
        osc.Run(6);
        set_phase(1.0f);  // a whole cycle: no shift
        EXPECT_NEAR(osc.Run(1)[0], 0.35 - 0.5, 1e-6);
        set_phase(-1.0f);
        EXPECT_NEAR(osc.Run(1)[0], 0.40 - 0.5, 1e-6);
        set_phase(0.0f);
        EXPECT_NEAR(osc.Run(1)[0], 0.45 - 0.5, 1e-6);
    }
}

TEST(OscRender, StreamingPhaseIsReadAtEverySample) {
    Osc osc(kUnitRate);
    Settings s;
    // With a pitch of zero the stored phase stays at 0, so whatever moves in the output comes from
    // the Phase buffer.
    s.pitch = 0.0f;
    s.phase_streams = true;
    osc.Start(s);
    // Edited after Start, because Start sets this pin to the constant from Settings.
    float* phase = osc.In(kPhase);
    for (int i = 0; i < 8; ++i) phase[i] = 0.1f * i;
    const std::vector<float> out = osc.Run(8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], Fraction(0.1 * i) - 0.5, 1e-6) << i;
}

TEST(OscRender, APitchStepShowsOneSampleLaterInThePerSampleRoutines) {
    for (int16_t volt_mode : {kKhz, kOct}) {
        Osc osc(kUnitRate);
        Settings s;
        s.volt_mode = volt_mode;
        s.pitch = 0.0f;
        s.pitch_streams = true;
        osc.Start(s);
        float* pitch = osc.In(kPitch);
        // In Oct mode a sample of 0 is not silence but 13.75 Hz. Thirty octaves lower, a step is
        // about 1e-12 of a cycle, too small to show within the tolerance.
        std::fill(pitch, pitch + 64, volt_mode == kOct ? -3.0f : 0.0f);  // -30 V: standing still
        pitch[3] = volt_mode == kOct ? 0.0f : 0.1f;
        const std::vector<float> out = osc.Run(8);
        // A sample is written before its own pitch is added, so the impulse at index 3 leaves
        // output 3 alone and appears at 4. In Khz mode it is 0.1, in Oct mode 13.75 / 10000 =
        // 0.001375, and both exceed the threshold below.
        for (int i = 0; i <= 3; ++i) EXPECT_NEAR(out[i], -0.5, 1e-6) << i;
        EXPECT_GT(out[4], -0.5 + 1e-4);
        EXPECT_NEAR(out[5], out[4], 1e-6);  // and only one sample of it
    }
}

TEST(OscRender, BlockRoutineTakesOnlyTheCallsFirstPitchSample) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.1f;
    s.pitch_streams = true;
    s.pitch_accuracy = 0;
    osc.Start(s);
    float* pitch = osc.In(kPitch);
    // Large steps, so that reading either of them would move the output by tenths, not by
    // something a tolerance could hide.
    pitch[1] = 0.4f;
    pitch[2] = 0.7f;
    const std::vector<float> out = osc.Run(4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], -0.5 + 0.1 * i, 1e-6) << i;
}

TEST(OscRender, OctaveModeAt48kHzRuns440HzOverALongRender) {
    Osc osc(48000.0f, 1024);
    for (bool pitch_streams : {false, true}) {
        Settings s;
        s.volt_mode = kOct;
        s.pitch = 0.5f;
        s.pitch_streams = pitch_streams;
        osc.Start(s);
        int wraps = 0;
        float last = 0.0f;
        // The integer division gives 468 whole blocks, or 479232 samples, about 9.98 seconds. The
        // elapsed time below repeats the same truncation so that the frequency is not
        // underestimated.
        for (int block = 0; block < 48000 * 10 / 1024; ++block) {
            osc.host->StartBlock();
            for (float v : osc.Run(1024)) {
                // A fall of more than half the range marks a wrap, as the Saw otherwise rises by
                // about 0.009 per sample. Starting from 0 cannot produce a false count, because no
                // sample lies below -0.5.
                if (v < last - 0.5f) ++wraps;
                last = v;
            }
        }
        const double seconds = (48000 * 10 / 1024) * 1024 / 48000.0;
        // The tolerance of 0.2 Hz is about two wraps over the whole render, which leaves room for
        // the incomplete cycles at either end.
        EXPECT_NEAR(wraps / seconds, 440.0, 0.2) << "pitch streams " << pitch_streams;
    }
}

TEST(OscRender, VoltModesScaleThePitchAndASwitchRecomputesTheIncrement) {
    struct Case {
        int16_t volt_mode;
        // Five volts is a sample of 0.5: 13.75 x 2^5 = 440 Hz, 0.5 x 10000 = 5000 Hz and 0.5 x 10
        // = 5 Hz.
        double hertz;  // at 5 V
    } cases[] = {{kOct, 440.0}, {kKhz, 5000.0}, {kHz, 5.0}};
    for (bool pitch_streams : {false, true}) {
        Osc osc(44100.0f);
        Settings s;
        s.pitch = 0.5f;
        s.pitch_streams = pitch_streams;
        // Starting in Hz makes the first Choose in the loop a real change, as are the two after
        // it. Pitch is not announced again, so the new increment has to come from the volt mode
        // notification or from the streaming samples.
        s.volt_mode = kHz;
        osc.Start(s);
        for (const Case& c : cases) {
            osc.Choose(kVoltMode, c.volt_mode);
            osc.Hold(kSync, 1.0f);  // restart at 0 through a rising static Sync step
            const std::vector<float> out = osc.Run(3);
            // Sync must return below zero, or the next case would see no rising step and the phase
            // would not restart.
            osc.Hold(kSync, -1.0f);
            // From a restart at 0, sample 2 is two increments on. Even the largest, 2 x 5000 /
            // 44100 = 0.227, does not wrap, so halving the phase gives the increment directly.
            EXPECT_NEAR(SawPhase(out[2]) / 2.0, c.hertz / 44100.0, 1e-7 + 1e-6 * c.hertz / 44100.0)
                << "volt mode " << c.volt_mode << ", pitch streams " << pitch_streams;
        }
    }
}

TEST(OscRender, WaveformsOutsideTheShapesWriteNothingAndKeepThePhase) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.1f;
    osc.Start(s);
    osc.Run(2);
    for (int16_t waveform : {int16_t{0}, int16_t{20}, int16_t{-3}, int16_t{32767}}) {
        // A notification with waveform 0 would stop the oscillator. Changing just the value keeps
        // the render routine in use and makes it meet the number itself.
        osc.host->SetEnum(kWaveform, waveform);  // written without a notification
        const std::vector<float> out = osc.Run(5);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == kGuard; })) << waveform;
    }
    osc.host->SetEnum(kWaveform, kSaw);
    // Two samples at 0.1 came before the loop. The 20 samples rendered inside it must not have
    // moved the phase, so it is still 0.2.
    EXPECT_NEAR(osc.Run(1)[0], 0.2 - 0.5, 1e-6);
}

// The host's rounding mode stays as the host set it, and the output does not depend on it.
TEST(OscRender, TheHostsRoundingModeIsLeftAloneAndChangesNothing) {
    const auto render = [](int16_t waveform, int16_t volt_mode, bool pitch_streams) {
        // Each render opens its own instance, which also restarts the random generators, so the
        // Rnd shapes can be compared between runs as well.
        Osc osc(kUnitRate);
        Settings s;
        s.waveform = waveform;
        s.volt_mode = volt_mode;
        s.pitch = volt_mode == kOct ? 0.37f : 0.037f;
        s.pitch_streams = pitch_streams;
        s.phase = -0.31f;
        s.slew = 0.3f;
        osc.Start(s);
        return osc.RunCalls(64, 13);
    };
    // The rounding mode belongs to the whole thread and would carry over into the tests that run
    // afterwards, hence the saving here and the restoring at the end.
    const int saved = std::fegetround();
    for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform)
        for (int16_t volt_mode : {kOct, kKhz})
            for (bool pitch_streams : {false, true}) {
                // Set again for every combination, because the loop below leaves the last of its
                // modes in force and the reference must be rounded to nearest.
                std::fesetround(FE_TONEAREST);
                const std::vector<float> reference = render(waveform, volt_mode, pitch_streams);
                for (int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
                    std::fesetround(mode);
                    const std::vector<float> out = render(waveform, volt_mode, pitch_streams);
                    // Checked after the render, when the module has had its chance to change the
                    // mode and must have put it back.
                    EXPECT_EQ(std::fegetround(), mode);
                    for (size_t i = 0; i < out.size(); ++i)
                        ASSERT_NEAR(out[i], reference[i], 1e-6) << "waveform " << waveform << ", mode " << mode
                                                                << ", sample " << i;
                }
            }
    std::fesetround(saved);
}

// Renders every waveform through every routine with a poisoned input, then with sound
// input again: the output stays inside the call and the oscillator runs on.
struct BadInput {
    const char* name;
    int32_t pin;
    // In sample units, a tenth of the volts: 4.5 is the 45 V case. In Oct mode that is 2^45 times
    // 13.75 Hz, or about 5e10 cycles per sample at this rate.
    float value;
};

// Both signs of NaN are given for Sync, since a test of the sign bit tells them apart although
// every ordinary comparison with them is false.
const BadInput kBadInputs[] = {
    {"NaN pitch", kPitch, kNaN},     {"inf pitch", kPitch, kInf},      {"-inf pitch", kPitch, -kInf},
    {"pitch +1e30", kPitch, 1e30f},  {"pitch -1e30", kPitch, -1e30f},  {"pitch 45 V", kPitch, 4.5f},
    {"NaN phase", kPhase, kNaN},     {"inf phase", kPhase, kInf},      {"phase 1e30", kPhase, 1e30f},
    {"NaN slew", kSlew, kNaN},       {"inf slew", kSlew, kInf},        {"NaN sync", kSync, kNaN},
    {"-NaN sync", kSync, -kNaN},     {"inf sync", kSync, kInf},        {"-inf sync", kSync, -kInf},
};

TEST(OscBadInput, PoisonedInputsStayInsideTheCallAndTheOscillatorRecovers) {
    for (const BadInput& bad : kBadInputs)
        for (int16_t volt_mode : {kOct, kKhz})
            for (int16_t accuracy : {0, 1})
                for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                    Osc osc(kUnitRate);
                    Settings s;
                    s.waveform = waveform;
                    s.volt_mode = volt_mode;
                    s.pitch_accuracy = accuracy;
                    s.sync_accuracy = accuracy;
                    s.pitch = volt_mode == kOct ? 0.3f : 0.01f;
                    // With Pitch and Sync streaming, the accuracy setting alone decides between
                    // per-sample and block pitch and between the two kinds of restart.
                    s.pitch_streams = s.phase_streams = s.sync_streams = true;
                    osc.Start(s);
                    float* in = osc.In(bad.pin);
                    const float good = in[0];
                    // Samples 0 to 7 stay sound and 8 to 23 are poisoned, exactly the span of the
                    // second call. The good value is kept because the same span is repaired
                    // afterwards.
                    std::fill(in + 8, in + 24, bad.value);
                    const std::vector<float> before = osc.Run(8);
                    float* out = osc.host->Buffer(kOut);
                    // Run marks only the samples of its own call, so the rest of the block is
                    // marked by hand to reveal a write past the end.
                    std::fill(out + 24, out + 64, kGuard);
                    osc.Run(16);
                    // Nothing written outside the call.
                    EXPECT_TRUE(std::equal(before.begin(), before.end(), out));
                    EXPECT_TRUE(std::all_of(out + 24, out + 64, [](float v) { return v == kGuard; }));
                    std::fill(in + 8, in + 24, good);
                    // These eight samples are not checked: they give the oscillator sound input to
                    // recover on before the full block that is judged.
                    osc.Run(8);
                    osc.host->StartBlock();
                    const std::vector<float> healed = osc.Run(64);
                    const bool finite = std::all_of(healed.begin(), healed.end(), [](float v) {
                        // A NaN would fail the range test too, since comparisons with it are
                        // false. The small margin allows for rounding at the extremes.
                        return std::isfinite(v) && std::fabs(v) <= 0.5f + 1e-6f;
                    });
                    EXPECT_TRUE(finite) << bad.name << ", waveform " << waveform << ", volt mode " << volt_mode
                                        << ", accuracy " << accuracy;
                    // Stops at the first failing combination, as there are 15 inputs x 2 x 2 x 19
                    // waveforms and one cause could fail in very many of them.
                    ASSERT_FALSE(::testing::Test::HasFailure());
                }
}

TEST(OscBadInput, AStaticPoisonedPitchOrPhaseIsSurvivedToo) {
    for (float bad : {kNaN, kInf, -kInf, 1e30f})
        for (int32_t pin : {kPitch, kPhase}) {
            Osc osc(kUnitRate);
            Settings s;
            s.waveform = kSine;
            s.volt_mode = kOct;
            s.pitch = 0.3f;
            osc.Start(s);
            // Announced, unlike the buffer edits in the streaming test, so the bad value also
            // passes through the notification. The later Hold must replace whatever was kept from
            // it.
            osc.Hold(pin, bad);
            osc.Run(16);
            osc.Hold(pin, pin == kPitch ? 0.3f : 0.0f);
            const std::vector<float> healed = osc.Run(32);
            EXPECT_TRUE(std::all_of(healed.begin(), healed.end(), [](float v) { return std::isfinite(v); }))
                << bad << " on pin " << pin;
        }
}


// At a position of exactly +0 the fraction is +0 - 0 rounded down, -0, and so is the table
// sine: on the first sample after Open and on a sample-accurate restart.
TEST(OscRender, SineAtAPositionOfZeroIsMinusZero) {
    Osc osc(kUnitRate);
    Settings s;
    s.waveform = kSine;
    s.pitch = 0.1f;
    s.sync_streams = true;
    s.sync_accuracy = 0;
    osc.Start(s);
    float* sync = osc.In(kSync);
    std::fill(sync + 5, sync + 64, 1.0f);
    const std::vector<float> out = osc.Run(8);
    // The comparison with 0.0f accepts both zeros, so the sign bit has to be tested as well.
    // Sample 0 is the start after Open and sample 5 the restart caused by the rising Sync.
    for (int i : {0, 5}) EXPECT_TRUE(out[i] == 0.0f && std::signbit(out[i])) << i;
}

// A diverged oscillator feeding another's Phase input hands it huge but finite values.
TEST(OscBadInput, AHugeFinitePhaseKeepsEveryShapeWithinItsRange) {
    // The sizes stress different precisions. Above 2^24 a float holds only even integers, and at
    // 5e12 its steps are 524288 wide, while a double there still resolves about a thousandth of a
    // cycle. A position kept with too few digits could leave the range from 0 to 1.
    for (float huge : {3e38f, -3e38f, 1e30f, -1e20f, 0x1p24f + 2.0f, 5e12f})
        for (bool phase_streams : {false, true})
            for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                Osc osc(kUnitRate);
                Settings s;
                s.waveform = waveform;
                s.pitch = 0.013f;
                s.phase = huge;
                s.phase_streams = phase_streams;
                osc.Start(s);
                const std::vector<float> out = osc.RunCalls(200, 50);
                // There is no margin here: the bound is 0.5 itself. A NaN also fails, because its
                // comparison is false.
                EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::fabs(v) <= 0.5f; }))
                    << "waveform " << waveform << ", phase " << huge << (phase_streams ? " streaming" : " static");
            }
}

// A diverged oscillator feeding another's Pitch input hands it huge but finite values too,
// and every routine, sync restarts included, must keep each shape within its range.
TEST(OscBadInput, AHugeFinitePitchKeepsEveryShapeWithinItsRange) {
    // At 10 kHz the Khz increment is the pitch itself, at 44.1 kHz it is scaled first. The sizes
    // go through the region where a double loses its fraction: near 2e14 it still steps by 1/32,
    // near 1.5e15 by 1/4, near 6e15 by whole numbers. In Oct mode the positive ones ask for a
    // power of two beyond the range of a double.
    for (float rate : {kUnitRate, 44100.0f})
        for (float huge : {3.2e38f, -3.2e38f, 1e30f, 1e17f, 5e16f, -5e16f, 6e15f, 3e15f, 1.5e15f, 2e14f, 5e12f})
            for (int16_t volt_mode : {kOct, kKhz, kHz})
                for (bool pitch_streams : {false, true})
                    for (bool sync_streams : {false, true})
                        for (int16_t accuracy : {0, 1})
                            for (int16_t waveform = kSine; waveform <= kPulse2; ++waveform) {
                                Osc osc(rate);
                                Settings s;
                                s.waveform = waveform;
                                s.volt_mode = volt_mode;
                                s.pitch = huge;
                                s.phase = 0.3f;
                                s.pitch_streams = pitch_streams;
                                s.sync_streams = sync_streams;
                                s.pitch_accuracy = s.sync_accuracy = accuracy;
                                osc.Start(s);
                                float* sync = osc.In(kSync);
                                // Sync rises at samples 5, 15, 25 and so on. The crossing from
                                // -0.5 to 1 lies a third of the way between the samples, so an
                                // intra-sample restart multiplies two thirds by the huge
                                // increment. Each call of 50 begins a new block, as two do not fit
                                // into 64, and therefore meets five of these edges.
                                for (int32_t i = 0; i < 64; ++i) sync[i] = i % 10 < 5 ? -0.5f : 1.0f;
                                const std::vector<float> out = osc.RunCalls(200, 50);
                                EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                                                        [](float v) { return std::fabs(v) <= 0.5f; }))
                                    << "waveform " << waveform << ", volt mode " << volt_mode << ", pitch " << huge
                                    << (pitch_streams ? " streaming" : " static") << (sync_streams ? ", sync" : "")
                                    << ", accuracy " << accuracy << ", rate " << rate;
                            }
}

// An unusable rate is stored as the host gives it; the oscillator then stands still rather
// than write non-finite samples, and the next Open at a sound rate brings back every
// increment, also the one of the last Pitch notification.
struct RateRoutine {
    const char* name;
    int16_t volt_mode;
    bool pitch_streams;
    bool sync_streams;
};

// SyncLinear is reached with a static Pitch: a streaming Sync leads to the sync routines by
// itself, without Pitch streaming.
const RateRoutine kRateRoutines[] = {
    {"RenderBlock Oct", kOct, false, false}, {"RenderBlock Khz", kKhz, false, false},
    {"RenderBlock Hz", kHz, false, false},   {"RenderOctave", kOct, true, false},
    {"RenderLinear", kKhz, true, false},     {"SyncOctave", kOct, true, true},
    {"SyncLinear", kHz, false, true},
};

Settings RateSettings(const RateRoutine& routine, int16_t waveform) {
    Settings s;
    s.waveform = waveform;
    s.volt_mode = routine.volt_mode;
    // In Oct mode 0.4 is 4 V or 220 Hz. The linear modes share 0.02, which is 200 Hz in Khz mode
    // and 0.2 Hz in Hz mode.
    s.pitch = routine.volt_mode == kOct ? 0.4f : 0.02f;
    s.pitch_streams = routine.pitch_streams;
    s.sync_streams = routine.sync_streams;
    s.sync = routine.sync_streams ? 1.0f : -1.0f;  // a streaming Sync rises at the first sample
    return s;
}

TEST(OscBadInput, AnUnusableSampleRateWritesFiniteSamplesAndTheNextOpenRecovers) {
    for (float rate : {0.0f, -44100.0f, kNaN})
        for (const RateRoutine& routine : kRateRoutines)
            for (int16_t waveform : {kSine, kSaw, kPulse, kRnd2, kPureSine, kPulse2}) {
                const Settings s = RateSettings(routine, waveform);
                Osc osc(rate);
                osc.Start(s);
                // The 128 samples end exactly on a block boundary, so the render after the second
                // Open is divided into blocks just like that of the fresh object.
                const std::vector<float> out = osc.RunCalls(128, 32);
                EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }))
                    << "rate " << rate << ", " << routine.name << ", waveform " << waveform;

                // Opened again at 96 kHz with every pin as it was and no notification: the
                // samples of a fresh object at that rate.
                osc.host->SetSampleRate(96000.0f);
                // The rate is set first, because Open is what has to work out the increments from
                // it. Start is not called again: it would announce the pins and hide an increment
                // that Open failed to renew.
                osc.host->Dispatch(MD_OPEN);
                const std::vector<float> reopened = osc.RunCalls(128, 32);
                // Created only after the reopened render is complete. Opened earlier, it would
                // restart the generators in the middle of the comparison and change what Rnd2
                // draws.
                Osc fresh(96000.0f);  // its Open restarts the shared generators
                fresh.Start(s);
                // Compared bit for bit in effect, without a tolerance, so both sides must use
                // calls of the same length. A NaN on either side would fail, as it does not equal
                // itself.
                EXPECT_EQ(reopened, fresh.RunCalls(128, 32))
                    << "rate " << rate << ", " << routine.name << ", waveform " << waveform;
            }
}

}  // namespace
}  // namespace mod_osc_test
