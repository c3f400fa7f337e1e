// The stateful shapes through the library: Rnd and Rnd2 draws, Rnd2 glide, Pulse2, PureSine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

constexpr float kUnitRate = 10000.0f;  // Khz factor 1: the Pitch sample is the increment

// Inside the sample loops a value is stored rounded toward minus infinity.
float RoundedDown(double v) {
    const float nearest = static_cast<float>(v);
    return nearest > v ? std::nextafter(nearest, -std::numeric_limits<float>::infinity()) : nearest;
}

// The values both generators give after Open, in order, as the shapes store them.
std::vector<float> Draws(int count) {
    std::vector<float> values;
    uint32_t state = 22222;
    for (int i = 0; i < count; ++i) {
        state = state * 196314165u + 907633515u;
        values.push_back(RoundedDown(static_cast<int32_t>(state) * 0x1p-32));
    }
    return values;
}

Osc Started(int16_t waveform, float pitch, float phase = 0.0f, float slew = 0.0f) {
    Osc osc(kUnitRate);
    Settings s;
    s.waveform = waveform;
    s.pitch = pitch;
    s.phase = phase;
    s.slew = slew;
    osc.Start(s);
    return osc;
}

TEST(OscRnd, HoldsZeroUntilTheFirstNewCycleThenTheOpeningSequence) {
    const std::vector<float> draws = Draws(3);
    EXPECT_FLOAT_EQ(draws[0], -285764591 * 0x1p-32f);
    EXPECT_FLOAT_EQ(draws[1], -1701392656 * 0x1p-32f);
    EXPECT_FLOAT_EQ(draws[2], -69862629 * 0x1p-32f);
    Osc osc = Started(kRnd, 0.25f);
    const std::vector<float> out = osc.Run(13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out[i], i < 4 ? 0.0f : draws[(i - 4) / 4]) << i;
}

TEST(OscRnd, DrawsAtTheFirstSampleOfEachCycleWhereverTheCallsSplit) {
    const std::vector<float> draws = Draws(4);
    // Increment 0.3: cycles start at samples 4, 7 and 10 (phase 1.2, 2.1, 3.0).
    const std::vector<float> expected = {0, 0, 0, 0, draws[0], draws[0], draws[0], draws[1], draws[1], draws[1],
                                         draws[2], draws[2]};
    for (bool per_sample : {false, true})
        for (int call : {1, 3, 4, 5, 12}) {
            Osc osc(kUnitRate);
            Settings s;
            s.waveform = kRnd;
            s.pitch = 0.3f;
            s.pitch_streams = per_sample;  // RenderLinear, else RenderBlock
            osc.Start(s);
            EXPECT_EQ(osc.RunCalls(12, call), expected) << "calls of " << call << ", per sample " << per_sample;
        }
}

TEST(OscRnd, RunningBackwardDrawsOnEnteringThePreviousCycle) {
    const std::vector<float> draws = Draws(2);
    for (int call : {1, 2, 6}) {
        Osc osc = Started(kRnd, -0.3f);
        const std::vector<float> expected = {0, draws[0], draws[0], draws[0], draws[1], draws[1]};
        EXPECT_EQ(osc.RunCalls(6, call), expected) << "calls of " << call;
    }
}

TEST(OscRnd, ASyncDrawsAtTheRestartedSample) {
    const std::vector<float> draws = Draws(2);
    Osc osc(kUnitRate);
    Settings s;
    s.waveform = kRnd;
    s.pitch = 0.05f;
    s.sync_streams = true;
    osc.Start(s);
    std::fill(osc.In(kSync) + 5, osc.In(kSync) + 64, 1.0f);
    const std::vector<float> out = osc.Run(8);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], draws[0]);
    EXPECT_EQ(out[7], draws[0]);
    // The first static Sync value above 0 after Open restarts too.
    Osc fresh(kUnitRate);
    s.sync_streams = false;
    s.sync = 0.5f;
    fresh.Start(s);
    EXPECT_EQ(fresh.Run(1)[0], draws[0]);
}

TEST(OscRnd, InstancesShareOneSequenceAndEveryOpenRestartsIt) {
    const std::vector<float> draws = Draws(3);
    Osc a = Started(kRnd, 0.5f);
    Osc b = Started(kRnd, 0.5f);  // this Open restarts the sequence for both
    EXPECT_EQ(a.Run(3)[2], draws[0]);
    EXPECT_EQ(b.Run(3)[2], draws[1]);
    EXPECT_EQ(a.Run(2)[1], draws[2]);
}

TEST(OscRnd2, GlidesASixteenthOfTheWayPerSampleAtPhaseOneHalf) {
    const std::vector<float> draws = Draws(2);
    for (bool phase_streams : {false, true}) {
        Osc osc(kUnitRate);
        Settings s;
        s.waveform = kRnd2;
        s.pitch = 0.25f;
        s.phase = -0.5f;
        s.phase_streams = phase_streams;
        osc.Start(s);
        if (phase_streams) std::fill(osc.In(kPhase) + 1, osc.In(kPhase) + 64, 0.0f);  // only P(0) counts
        const std::vector<float> out = osc.Run(8);
        double level = 0.0;
        for (int i = 0; i < 8; ++i) {
            const double target = i < 4 ? 0.0 : draws[0];
            level += (target - level) * 0.0625;
            EXPECT_NEAR(out[i], level, 1e-7) << i << ", phase streams " << phase_streams;
        }
    }
}

TEST(OscRnd2, PhaseZeroStepsLikeRndAndTheLevelCarriesAcrossAWaveformChange) {
    const std::vector<float> draws = Draws(3);
    Osc osc = Started(kRnd2, 0.25f);
    const std::vector<float> out = osc.Run(8);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], draws[0]);
    // The Rnd2 call ended as the phase entered a new cycle; a Saw runs meanwhile.
    osc.Choose(kWaveform, kSaw);
    osc.Run(2);
    osc.Choose(kWaveform, kRnd2);
    osc.Hold(kPhase, 0.5f);
    const std::vector<float> back = osc.Run(1);
    // Back on Rnd2: it draws for the cycle it missed and glides from its stored level.
    EXPECT_NEAR(back[0], draws[0] + (draws[1] - draws[0]) * 0.0625, 1e-7);
}

TEST(OscPulse2, SlewZeroIsTheBarePulseAndOneHalfSmoothsByThreeQuarters) {
    const std::vector<float> bare = Started(kPulse2, 0.125f).Run(16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bare[i], (i % 8) <= 4 ? 0.5f : -0.5f) << i;
    for (bool phase_streams : {false, true}) {
        Osc osc(kUnitRate);
        Settings s;
        s.waveform = kPulse2;
        s.pitch = 0.125f;
        s.slew = 0.5f;
        s.phase_streams = phase_streams;
        osc.Start(s);
        const std::vector<float> out = osc.RunCalls(16, 5);
        double level = 0.0;
        for (int i = 0; i < 16; ++i) {
            const double target = (i % 8) <= 4 ? 0.5 : -0.5;
            level = target + 0.75 * (level - target);
            EXPECT_NEAR(out[i], level, 1e-7) << i;
        }
    }
}

TEST(OscPulse2, TheLevelWaitsThroughAnotherWaveform) {
    Osc osc = Started(kPulse2, 0.125f, 0.0f, 0.5f);
    const float level = osc.Run(2)[1];
    osc.Choose(kWaveform, kSaw);
    osc.Run(1);
    osc.Choose(kWaveform, kPulse2);
    // Phase 0.375: still high, and the glide goes on from the stored level.
    EXPECT_NEAR(osc.Run(1)[0], 0.5 + 0.75 * (level - 0.5), 1e-7);
}

TEST(OscPulse2, WidthFollowsThePhaseAndTheSlewIsReadOncePerCall) {
    for (float phase : {1.0f, 2.0f}) {
        const std::vector<float> out = Started(kPulse2, 0.125f, phase).Run(16);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.5f; })) << phase;
    }
    const std::vector<float> low = Started(kPulse2, 0.125f, -1.5f).Run(16);
    EXPECT_TRUE(std::all_of(low.begin(), low.end(), [](float v) { return v == -0.5f; }));

    Osc osc = Started(kPulse2, 0.125f, 0.0f, 0.5f);
    std::fill(osc.In(kSlew) + 1, osc.In(kSlew) + 64, 0.0f);  // later samples of the call: ignored
    const std::vector<float> out = osc.Run(2);
    EXPECT_NEAR(out[1], 0.5 - 0.75 * 0.5 * 0.75, 1e-7);
    EXPECT_EQ(osc.Run(1)[0], 0.5f);  // the next call reads slew 0
}

TEST(OscPulse2, UnderSyncTheSlewIsReadAtTheStartOfEachStretch) {
    Osc osc(kUnitRate);
    Settings s;
    s.waveform = kPulse2;
    s.pitch = 0.01f;
    s.slew = 0.5f;
    s.sync_streams = true;
    osc.Start(s);
    std::fill(osc.In(kSlew) + 1, osc.In(kSlew) + 64, 0.0f);
    std::fill(osc.In(kSync) + 3, osc.In(kSync) + 64, 1.0f);  // a new stretch at sample 3
    const std::vector<float> out = osc.Run(5);
    EXPECT_NEAR(out[0], 0.125, 1e-7);  // smoothed: a = 0.75 from the call's first sample
    EXPECT_NEAR(out[2], 0.5 - 0.75 * 0.75 * 0.75 * 0.5, 1e-7);
    EXPECT_EQ(out[3], 0.5f);  // the stretch from the edge reads slew 0
}

TEST(OscPureSine, IsTheExactSineShiftedByThePhase) {
    Osc osc = Started(kPureSine, 0.01f, 0.25f);
    const std::vector<float> out = osc.Run(50);
    EXPECT_EQ(out[0], 0.5f);
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(out[i], 0.5 * std::sin(2.0 * std::numbers::pi * (0.01 * i + 0.25)), 1e-7) << i;
}

// Beyond |r| = 2 (Pulse2) and |P| = 2 (Rnd2) the coefficients would overshoot the target
// and the level would swing ever wider; held, the level stays between the old level and
// the target, while up to 2 the formulas stand as they are.
TEST(OscStatefulBadInput, SlewCoefficientsBeyondTheirRangeAreHeldAndTheLevelStaysInside) {
    struct Case {
        int16_t waveform;
        float slew;
        float phase;
    } cases[] = {{kPulse2, 2.5f, 0.0f}, {kPulse2, 3.0f, 0.0f},  {kPulse2, -20.0f, 0.3f}, {kPulse2, 1e30f, 0.0f},
                 {kRnd2, 0.0f, 2.19f},  {kRnd2, 0.0f, -3.0f},   {kRnd2, 0.0f, 40.0f}};
    for (const Case& c : cases) {
        Osc osc = Started(c.waveform, 0.037f, c.phase, c.slew);
        const std::vector<float> out = osc.RunCalls(1024, 64);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::fabs(v) <= 0.5f; }))
            << c.waveform << " slew " << c.slew << " phase " << c.phase;
    }
    // At |r| = 2 the coefficient is still 0 as the formula gives: the bare pulse.
    Osc edge = Started(kPulse2, 0.125f, 0.0f, 2.0f);
    EXPECT_EQ(edge.Run(8), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f}));
}

// Its argument and its stored float are rounded down like every other shape's: no sample
// above the exact sine, and -0 where the cycle starts (0 - 0 rounded down).
TEST(OscPureSine, IsStoredRoundedDownAndStartsEachCycleAtMinusZero) {
    Osc osc = Started(kPureSine, 0.0625f);
    const std::vector<float> out = osc.RunCalls(64, 12);
    for (int i = 0; i < 64; ++i) {
        const double exact = 0.5 * std::sin(2.0 * std::numbers::pi * (0.0625 * (i % 16)));
        EXPECT_LE(out[i], exact + 1e-12) << i;
        EXPECT_GT(out[i], exact - 6e-8) << i;
        if (i % 16 == 0) {
            EXPECT_TRUE(out[i] == 0.0f && std::signbit(out[i])) << i;
        }
    }
}

TEST(OscStatefulBadInput, ALostLevelRestartsOnceTheSlewOrPhaseIsSoundAgain) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int16_t waveform;
        int32_t pin;
        float bad;
    } cases[] = {{kPulse2, kSlew, nan},   {kPulse2, kSlew, 1e30f},  {kRnd2, kPhase, nan},
                 {kRnd2, kPhase, 1e30f},  {kRnd2, kPhase, -1e30f}, {kPulse2, kPhase, nan}};
    for (const Case& c : cases) {
        Osc osc = Started(c.waveform, 0.3f);
        osc.Run(7);
        osc.Hold(c.pin, c.bad);
        osc.Run(7);
        osc.Hold(c.pin, 0.0f);
        const std::vector<float> healed = osc.Run(16);
        EXPECT_TRUE(std::all_of(healed.begin(), healed.end(), [](float v) { return std::fabs(v) <= 0.5f; }))
            << c.waveform << " pin " << c.pin << " " << c.bad;
    }
}

}  // namespace
}  // namespace mod_osc_test
