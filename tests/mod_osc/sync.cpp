// Hard sync through the library: edges on the bit pattern, restart phases, stretches, static steps.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

constexpr float kUnitRate = 10000.0f;  // Khz factor 1: the Pitch sample is the increment

// A Saw at increment 0.1 under a streaming Sync line at -1.
Osc SyncedSaw(int16_t sync_accuracy = 1, int16_t pitch_accuracy = 1, bool pitch_streams = true) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.1f;
    s.pitch_streams = pitch_streams;
    s.pitch_accuracy = pitch_accuracy;
    s.sync_accuracy = sync_accuracy;
    s.sync_streams = true;
    osc.Start(s);
    return osc;
}

TEST(OscSync, IntraSampleRestartRunsTheCrossedFractionOfTheIncrement) {
    struct Case {
        float before;
        float at;
        double restart;  // in increments
    } cases[] = {
        {-1.0f, 1.0f, 0.5}, {-3.0f, 1.0f, 0.25}, {0.0f, 1.0f, 1.0}, {-0.0f, 0.5f, 1.0}, {-1.0f, 3.0f, 0.75},
    };
    for (const Case& c : cases) {
        Osc osc = SyncedSaw();
        float* sync = osc.In(kSync);
        sync[9] = c.before;
        std::fill(sync + 10, sync + 64, c.at);
        const std::vector<float> out = osc.Run(16);
        EXPECT_NEAR(SawPhase(out[9]), 0.9, 1e-6);
        EXPECT_NEAR(SawPhase(out[10]), 0.1 * c.restart, 1e-6) << c.before << " -> " << c.at;
        EXPECT_NEAR(SawPhase(out[11]), 0.1 * c.restart + 0.1, 1e-6);
    }
}

TEST(OscSync, KhzAt44100RestartsAtHalfAnIncrement) {
    Osc osc(44100.0f);
    Settings s;
    s.pitch = 0.1f;
    s.sync_streams = true;
    osc.Start(s);
    float* sync = osc.In(kSync);
    std::fill(sync + 5, sync + 64, 1.0f);
    const std::vector<float> out = osc.Run(8);
    EXPECT_NEAR(SawPhase(out[5]), 0.011338, 1e-6);
}

TEST(OscSync, SampleAccurateSyncRestartsAtZero) {
    Osc osc = SyncedSaw(0);
    std::fill(osc.In(kSync) + 7, osc.In(kSync) + 64, 0.25f);
    const std::vector<float> out = osc.Run(10);
    EXPECT_EQ(SawPhase(out[7]), 0.0);
    EXPECT_NEAR(SawPhase(out[8]), 0.1, 1e-6);
}

TEST(OscSync, OctaveModeRestartsFromTheOctaveIncrementAtTheEdge) {
    Osc osc(48000.0f);
    Settings s;
    s.volt_mode = kOct;
    s.pitch = 0.5f;  // 440 Hz
    s.pitch_streams = true;
    s.sync_streams = true;
    osc.Start(s);
    std::fill(osc.In(kSync) + 3, osc.In(kSync) + 64, 1.0f);
    const std::vector<float> out = osc.Run(6);
    EXPECT_NEAR(SawPhase(out[3]), 0.5 * 440.0 / 48000.0, 1e-7);
}

TEST(OscSync, OnlyARiseFromLowToHighIsAnEdge) {
    struct Case {
        const char* name;
        float before;
        float at;
        bool edge;
    } cases[] = {
        {"negative to +0", -1.0f, 0.0f, false}, {"-0 to +0", -0.0f, 0.0f, false},
        {"high to higher", 0.5f, 1.0f, false},  {"+0 to positive", 0.0f, 0.2f, true},
        {"-1 to a denormal", -1.0f, 1e-40f, true},
    };
    for (const Case& c : cases) {
        Osc osc = SyncedSaw();
        float* sync = osc.In(kSync);
        std::fill(sync, sync + 4, c.before);
        std::fill(sync + 4, sync + 64, c.at);
        const std::vector<float> out = osc.Run(6);
        // Without an edge at sample 4 the phase there is 0.4 from the start or from an
        // edge at sample 0; with one it is at most one increment.
        EXPECT_EQ(SawPhase(out[4]) <= 0.1 + 1e-6, c.edge) << c.name;
    }
}

TEST(OscSync, SeveralEdgesInOneCallEachRestart) {
    Osc osc = SyncedSaw(0);
    float* sync = osc.In(kSync);
    for (int i = 0; i < 64; ++i) sync[i] = (i / 3) % 2 == 1 ? 1.0f : -1.0f;  // rises at 3, 9, 15...
    const std::vector<float> out = osc.Run(20);
    for (int edge : {3, 9, 15}) {
        EXPECT_EQ(SawPhase(out[edge]), 0.0) << edge;
        EXPECT_NEAR(SawPhase(out[edge + 2]), 0.2, 1e-6) << edge;
    }
    EXPECT_NEAR(SawPhase(out[8]), 0.5, 1e-6);
}

TEST(OscSync, EdgesAtCallBoundariesAreFoundOnceAndFirstSampleAfterOpenCounts) {
    Osc osc = SyncedSaw(0);
    float* sync = osc.In(kSync);
    std::fill(sync, sync + 64, 1.0f);  // high from the first sample after Open (last: -1.0)
    EXPECT_EQ(SawPhase(osc.Run(4)[0]), 0.0);
    const std::vector<float> next = osc.Run(4);  // still high across the boundary: no edge
    EXPECT_NEAR(SawPhase(next[0]), 0.4, 1e-6);
    sync[8] = -1.0f;  // falls at the last sample of one call, rises at the first of the next
    osc.Run(1);
    EXPECT_EQ(SawPhase(osc.Run(3)[0]), 0.0);
}

// Open leaves -1.0 as the Sync sample before the first: a line that starts high crossed
// zero inside that first sample period.
TEST(OscSync, AnEdgeOnTheFirstSampleAfterOpenCrossesFromMinusOne) {
    for (const auto& [first, restart] : {std::pair{1.0f, 0.5}, std::pair{0.5f, 1.0 / 3.0}}) {
        Osc osc = SyncedSaw();
        float* sync = osc.In(kSync);
        std::fill(sync, sync + 64, first);
        const std::vector<float> out = osc.Run(3);
        EXPECT_NEAR(SawPhase(out[0]), 0.1 * restart, 1e-6) << first;
        EXPECT_NEAR(SawPhase(out[1]), 0.1 * restart + 0.1, 1e-6) << first;
    }
}

TEST(OscSync, EachStretchOfTheBlockRoutineTakesItsOwnFirstPitchSample) {
    Osc osc = SyncedSaw(0, 0);  // Low pitch accuracy: RenderBlock between edges
    float* pitch = osc.In(kPitch);
    std::fill(pitch + 1, pitch + 64, 0.2f);
    std::fill(osc.In(kSync) + 4, osc.In(kSync) + 64, 1.0f);
    const std::vector<float> out = osc.Run(8);
    EXPECT_NEAR(SawPhase(out[3]), 0.3, 1e-6);  // first stretch: 0.1 per sample
    EXPECT_NEAR(SawPhase(out[6]), 0.4, 1e-6);  // from the edge: 0.2 per sample
}

TEST(OscSync, ARisingStaticSyncStepRestartsThePhase) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.1f;
    s.sync = 0.0f;  // the first static value: not above 0, so no restart
    osc.Start(s);
    struct Step {
        float level;
        bool restarts;
    } steps[] = {{1.0f, true}, {2.0f, false}, {-1.0f, false}, {1.0f, true}, {0.0f, false}, {-0.0f, false}};
    osc.Run(3);
    for (const Step& step : steps) {
        osc.Hold(kSync, step.level);
        const float first = osc.Run(2)[0];
        EXPECT_EQ(SawPhase(first) == 0.0, step.restarts) << step.level;
    }
}

TEST(OscSync, AStreamingSyncComparesItsFirstSampleWithTheLastStaticValue) {
    Osc osc(kUnitRate);
    Settings s;
    s.pitch = 0.1f;
    s.sync = 1.0f;  // static high: restarts once, then stays high
    osc.Start(s);
    osc.Run(3);
    osc.host->SendStatus(kSync, PS_STREAMING);
    const std::vector<float> out = osc.Run(3);  // the buffer still reads 1.0: no edge
    EXPECT_NEAR(SawPhase(out[0]), 0.3, 1e-6);
}

}  // namespace
}  // namespace mod_osc_test
