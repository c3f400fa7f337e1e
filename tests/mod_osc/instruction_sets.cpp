// The oscillator's two copies of every sample loop, baseline and AVX2, fed the same inputs:
// the same output bits, the same phase and the same state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "mod_osc/increments.h"
#include "mod_osc/passes.h"
#include "mod_osc/render_loop.h"
#include "mod_osc/shapes.h"
#include "mod_osc/stateful_shapes.h"
#include "mod_osc/tables.h"

namespace mod_osc {
namespace {

#if MOD_OSC_AVX2_LOOPS

// Renders every listed oscillator shape through RenderLoop and RenderLoopAvx2 and compares what
// the two leave behind. TheInputs supplies one shared set of streams and tables, Render runs one
// copy over them twice and gathers samples, phase and shape state into a Result, and
// ExpectBothCopiesAgree repeats that for three kinds of increment, each with a static and a
// streaming phase. The shapes write their state through pointers into the Result, so a difference
// in carried state fails the comparison just as a differing sample does.
constexpr int32_t kCount = 203;  // whole chunks and a tail

// Everything a loop reads besides its shape: inputs of the ordinary ranges, with special
// values among them, so that both copies meet the clamps and held values too.
struct Inputs {
    std::vector<float> pitch, phase, slew;
    SineTable sine;
    PitchTables tables;

    Inputs() : pitch(kCount), phase(kCount), slew(kCount) {
        BuildSineTable(sine);
        BuildPitchTables(tables, 13.75 / 48000.0);
        // The fixed start value makes every run see the same inputs. The shift keeps the top 24
        // bits, which a float holds exactly, and the factor 2^-24 brings them into 0 up to 1;
        // pitch thus runs from -0.2 to about 0.9.
        uint32_t state = 777;
        const auto next = [&state](float low, float span) {
            state = state * 1664525u + 1013904223u;
            return low + span * static_cast<float>(state >> 8) * 0x1p-24f;
        };
        // The three streams take turns drawing from one state, so an added or removed draw changes
        // all values after it.
        for (int32_t i = 0; i < kCount; ++i) {
            pitch[i] = next(-0.2f, 1.1f);
            phase[i] = next(-1.2f, 2.4f);
            slew[i] = next(-1.0f, 2.0f);
        }
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), 4.0f, -4.0f, 1e30f, -0.0f, 3.09f};
        // The last special values land at pitch[162] and phase[178], inside the 203 samples. The
        // different starts and strides never put a special pitch and a special phase on the same
        // sample.
        for (int k = 0; k < 6; ++k) {
            pitch[17 + 29 * k] = specials[k];
            phase[23 + 31 * k] = specials[k];
        }
    }
};

// The increments and phases hold pointers into this object, so it has to keep its address for the
// whole run.
const Inputs& TheInputs() {
    static const Inputs inputs;
    return inputs;
}

// What one render leaves behind.
struct Result {
    // Holds two blocks of kCount samples end to end, one for each call in Render.
    std::vector<float> out = std::vector<float>(2 * kCount);
    double phase = 0.0;
    int32_t last_cycle = 0;
    float rnd_value = 0.0f, rnd2_level = 0.0f, pulse2_level = 0.0f;
    uint32_t rnd_seed = kSeedAtOpen, rnd2_seed = kSeedAtOpen;

    // Floats are compared as bytes: equal NaN patterns count as equal and 0.0 differs from -0.0,
    // where the == operator would say the opposite in both cases.
    bool operator==(const Result& other) const {
        return std::memcmp(out.data(), other.out.data(), out.size() * sizeof(float)) == 0 &&
               std::memcmp(&phase, &other.phase, sizeof phase) == 0 && last_cycle == other.last_cycle &&
               std::memcmp(&rnd_value, &other.rnd_value, sizeof(float)) == 0 &&
               std::memcmp(&rnd2_level, &other.rnd2_level, sizeof(float)) == 0 &&
               std::memcmp(&pulse2_level, &other.pulse2_level, sizeof(float)) == 0 && rnd_seed == other.rnd_seed &&
               rnd2_seed == other.rnd2_seed;
    }
};

template <bool kAvx2Copy, class Shape, class Increment, class Phase>
Result Render(const Increment& increment, const Phase& phase) {
    const Inputs& in = TheInputs();
    Result r;
    r.phase = 0.37;
    ShapeContext context;
    context.sine = &in.sine;
    context.first_phase = phase.At(0);
    context.slew = in.slew.data();
    // From here on the context points into r, so r has to outlive each shape built from it.
    context.last_cycle = &r.last_cycle;
    context.rnd_value = &r.rnd_value;
    context.rnd2_level = &r.rnd2_level;
    context.pulse2_level = &r.pulse2_level;
    context.rnd_seed = &r.rnd_seed;
    context.rnd2_seed = &r.rnd2_seed;
    // Two calls over the same inputs, so that the second starts from the state the first left.
    for (float* out : {r.out.data(), r.out.data() + kCount}) {
        // The shape is built anew for each call, so state reaches the second call only through the
        // context's pointers and r.phase.
        Shape shape(context);
        if constexpr (kAvx2Copy) {
            r.phase = RenderLoopAvx2(increment, shape, phase, out, kCount, r.phase, se::HostSseState());
        } else {
            r.phase = RenderLoop(increment, shape, phase, out, kCount, r.phase, se::HostSseState());
        }
    }
    return r;
}

template <class Shape>
void ExpectBothCopiesAgree(const char* name) {
    const Inputs& in = TheInputs();
    const BlockIncrement block{0.0123};
    const LinearIncrement linear{in.pitch.data(), 0.11};
    const OctaveIncrement octave{in.pitch.data(), &in.tables};
    const StaticPhase fixed{0.13f};
    const StreamingPhase streaming{in.phase.data()};
    // The inner parentheses are needed: without them the preprocessor would split the macro's
    // argument at the comma between the template arguments.
    EXPECT_TRUE((Render<false, Shape>(block, fixed) == Render<true, Shape>(block, fixed))) << name << " block static";
    EXPECT_TRUE((Render<false, Shape>(block, streaming) == Render<true, Shape>(block, streaming))) << name;
    EXPECT_TRUE((Render<false, Shape>(linear, fixed) == Render<true, Shape>(linear, fixed))) << name;
    EXPECT_TRUE((Render<false, Shape>(linear, streaming) == Render<true, Shape>(linear, streaming))) << name;
    EXPECT_TRUE((Render<false, Shape>(octave, fixed) == Render<true, Shape>(octave, fixed))) << name;
    EXPECT_TRUE((Render<false, Shape>(octave, streaming) == Render<true, Shape>(octave, streaming))) << name;
}

TEST(OscInstructionSets, TheAvx2LoopsGiveTheBaselineBits) {
    // The check has to come before the first render, since AVX2 instructions fault on a processor
    // that lacks them.
    if (DetectInstructionSet() != kAvx2) GTEST_SKIP() << "this processor has no AVX2";
    ExpectBothCopiesAgree<Sine>("Sine");
    ExpectBothCopiesAgree<Sinic>("Sinic");
    ExpectBothCopiesAgree<Tri>("Tri");
    ExpectBothCopiesAgree<Peak>("Peak");
    ExpectBothCopiesAgree<Dip>("Dip");
    ExpectBothCopiesAgree<Hump>("Hump");
    ExpectBothCopiesAgree<Saw>("Saw");
    ExpectBothCopiesAgree<RipSaw1>("RipSaw1");
    ExpectBothCopiesAgree<RipSaw2>("RipSaw2");
    ExpectBothCopiesAgree<Ramp>("Ramp");
    ExpectBothCopiesAgree<RipRamp1>("RipRamp1");
    ExpectBothCopiesAgree<RipRamp2>("RipRamp2");
    ExpectBothCopiesAgree<SharkR>("SharkR");
    ExpectBothCopiesAgree<SharkL>("SharkL");
    ExpectBothCopiesAgree<Pulse>("Pulse");
    ExpectBothCopiesAgree<Rnd>("Rnd");
    ExpectBothCopiesAgree<Rnd2>("Rnd2");
    ExpectBothCopiesAgree<PureSine>("PureSine");
    ExpectBothCopiesAgree<Pulse2>("Pulse2");
}

#else

// Carries the same test name as the other branch, so a target without the AVX2 loops reports a
// skip and not a missing test.
TEST(OscInstructionSets, TheAvx2LoopsGiveTheBaselineBits) {
    GTEST_SKIP() << "no AVX2 copy of the loops on this target";
}

#endif

}  // namespace
}  // namespace mod_osc
