// The oscillator's kernels on their own: tables, octave rule, shapes, generator, edge test.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <xmmintrin.h>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/increments.h"
#include "mod_osc/numeric.h"
#include "mod_osc/random.h"
#include "mod_osc/render_loop.h"
#include "mod_osc/shapes.h"
#include "mod_osc/stateful_shapes.h"
#include "mod_osc/sync_edge.h"
#include "mod_osc/tables.h"
#include "se_sdk2/fp_state.h"

namespace mod_osc {
namespace {

// Checks the oscillator's building blocks one at a time, mostly against values worked out by hand.
// Table lookups that depend on floor rounding are called through small helpers that set it up, and
// shapes are reached by rendering a single sample with a zero increment, so that the start phase
// is the position under test. The chunk forms of the lookups are held to the bits of the single
// forms. Several tests change the thread's rounding mode or SSE control register and put the saved
// value back at the end, because later tests on the same thread would inherit it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Built on first use and shared by reference, so the pointers that shape contexts take to it stay
// valid.
const SineTable& Sine44k() {
    static const SineTable table = [] {
        SineTable t;
        BuildSineTable(t);
        return t;
    }();
    return table;
}

// The table lookups are made for sample loops: they run under floor rounding, with their
// inputs and results pinned inside it as a loop pins them.
double SineAtInLoop(const SineTable& table, double position) {
    // The guard lives until the return expression has been evaluated, so both the lookup and the
    // handing over of its result happen under floor rounding.
    const FloorRounding rounding;
    return FloorRounding::Done(SineAt(table, FloorRounding::Inside(position)));
}

double OctaveFloorInLoop(const PitchTables& tables, float v) {
    const FloorRounding rounding;
    return FloorRounding::Done(OctaveIncrementFloor(tables, FloorRounding::Inside(v)));
}

// The base is the increment at zero volts in cycles per sample: 13.75 Hz at 44100 Hz gives about
// 0.000312.
PitchTables PitchTablesAt(double rate) {
    PitchTables t;
    BuildPitchTables(t, 13.75 / rate);
    return t;
}

TEST(OscTables, SineTableHoldsHalfASineWithSlopesToTheNextPoint) {
    const SineTable& t = Sine44k();
    // A cycle has 512 points and an amplitude of 0.5, so the peaks sit at 128 and 384, and point
    // 64, an eighth of a cycle, is 0.5 x sin(45 degrees) = 0.353553.
    EXPECT_EQ(t.point[0].value, 0.0f);
    EXPECT_EQ(t.point[128].value, 0.5f);
    EXPECT_EQ(t.point[384].value, -0.5f);
    EXPECT_NEAR(t.point[64].value, 0.353553, 1e-6);
    // The last round reads point[kSinePoints], so the table has to hold one entry past the last
    // segment for its slope to lead to.
    for (int i = 0; i < kSinePoints; ++i)
        ASSERT_NEAR(t.point[i].slope, t.point[i + 1].value - t.point[i].value, 1e-7) << i;
}

TEST(OscTables, SineLookupInterpolatesAndWrapsAnyPosition) {
    const SineTable& t = Sine44k();
    // Position 256.5 is entry 256 plus half of its slope.
    EXPECT_DOUBLE_EQ(SineAtInLoop(t, 256.5), t.point[256].value + 0.5 * t.point[256].slope);
    EXPECT_DOUBLE_EQ(SineAtInLoop(t, -256.0), SineAtInLoop(t, 256.0));
    // Positions count modulo 512: 512 x 7 + 100.25 = 3684.25 reads the same place as 100.25.
    EXPECT_DOUBLE_EQ(SineAtInLoop(t, 512.0 * 7 + 100.25), SineAtInLoop(t, 100.25));
    // Positions no phase reaches: the lookup stays defined and inside the table, though
    // the value means nothing.
    for (double x : {kNaN, kInf, -kInf, 1e300, -1e300}) SineAtInLoop(t, x);
}

TEST(OscTables, PowersOfTwoAreExactAndTheExpTableStartsAtTheZeroVoltIncrement) {
    const PitchTables t = PitchTablesAt(44100.0);
    // Entry 30 is the factor 1, with lower octaves before it and higher ones after. Powers of two
    // are exact in a float, so plain equality holds.
    for (int k = 0; k < kPow2Count; ++k) EXPECT_EQ(t.pow2[k], std::ldexp(1.0f, k - 30)) << k;
    EXPECT_EQ(t.exp[0].value, static_cast<float>(13.75 / 44100.0));
    // Entry 256 is one octave above entry 0, which makes 256 table steps to the octave.
    EXPECT_NEAR(t.exp[256].value, 2.0 * 13.75 / 44100.0, 1e-10);
}

TEST(OscOctaveRule, FiveVoltsIs440HzByEitherRounding) {
    const PitchTables t = PitchTablesAt(44100.0);
    // A pitch of 0.5 stands for 5 volts, five octaves above 13.75 Hz: 13.75 x 32 = 440.
    EXPECT_NEAR(OctaveFloorInLoop(t, 0.5f), 440.0 / 44100.0, 1e-9);
    EXPECT_NEAR(OctaveIncrementNearest(t, 0.5f), 440.0 / 44100.0, 1e-9);
}

TEST(OscOctaveRule, FloorAndNearestStepsMeetTheSameCurve) {
    const PitchTables t = PitchTablesAt(48000.0);
    // x = 2.7 steps: floor takes step 2 + 0.7, nearest step 3 - 0.3.
    const float v = static_cast<float>(2.7 / 2560.0);
    // The position is worked out again from the float, since rounding 2.7 / 2560 to a float moves
    // it slightly off 2.7 and the 1e-15 tolerance would notice. The factor 2560 is ten volts of
    // 256 steps each.
    const double x = static_cast<double>(v) * 2560.0;
    const double exact = 13.75 * std::exp2(x / 256.0) / 48000.0;
    EXPECT_NEAR(OctaveFloorInLoop(t, v), (x - 2.0) * t.exp[2].slope + t.exp[2].value, 1e-15);
    // The nearest step lies above x, so the line of entry 3 is followed backwards by 0.3 of a
    // step.
    EXPECT_NEAR(OctaveIncrementNearest(t, v), (x - 3.0) * t.exp[3].slope + t.exp[3].value, 1e-15);
    // Within the table's interpolation error, which grows where nearest extrapolates.
    EXPECT_NEAR(OctaveFloorInLoop(t, v), exact, exact * 5e-6);
    EXPECT_NEAR(OctaveIncrementNearest(t, v), exact, exact * 5e-6);
    // -0.001 is x = -2.56: nearest step -3, entry 253 of the octave below.
    const double below = (-2.56 + 3.0) * t.exp[253].slope + t.exp[253].value;
    // Step -3 is entry -3 + 256 = 253 taken one octave down, hence the factor 0.5.
    EXPECT_NEAR(OctaveIncrementNearest(t, -0.001f), below * 0.5, 1e-12);
    // Below zero, floor also takes -2.56 to step -3, so here both rules use the same entry and the
    // same offset of 0.44.
    EXPECT_NEAR(OctaveFloorInLoop(t, -0.001f), below * 0.5, 1e-12);
}

// The chunk forms of the lookups, a vector at a time, against the single ones: the same
// bits for every pitch and position, the ends of the ranges and values beyond them among
// them, in whole chunks and in a chunk's tail; at 10 kHz the top octaves pass the hold.
void ExpectChunkStepsAtRate(double rate) {
    const PitchTables t = PitchTablesAt(rate);
    // The ends of the range, 31 and -30 volts; the list below also takes the floats directly on
    // either side of each.
    const float kTop = 3.1f, kBottom = -3.0f;
    const std::vector<float> pitches = {0.5f, -0.001f, 0.0f, -0.0f, kTop, std::nextafter(kTop, 0.0f),
                                        std::nextafter(kTop, 4.0f), kBottom, std::nextafter(kBottom, 0.0f),
                                        std::nextafter(kBottom, -4.0f), 1e30f, -1e30f,
                                        static_cast<float>(kNaN), static_cast<float>(kInf),
                                        static_cast<float>(-kInf), 2.7f / 2560.0f, -2.7f / 2560.0f, 1.0f,
                                        0.3f, 2.5f, -1.7f};
    // The pitches are walked in windows of n, once as whole chunks and once in a length that
    // leaves part of the chunk unused.
    for (int32_t n : {kChunkSamples, 5}) {
        for (size_t first = 0; first < pitches.size(); first += static_cast<size_t>(n)) {
            // Zero-filled because the last window may hold fewer than n pitches while both forms
            // still read n. With n = 5 the 21 pitches leave one for the last window, followed by
            // four zeros.
            float chunk[kChunkSamples] = {};
            const size_t count = std::min(static_cast<size_t>(n), pitches.size() - first);
            std::copy_n(pitches.begin() + static_cast<std::ptrdiff_t>(first), count, chunk);
            double steps[kChunkSamples];
            double single[kChunkSamples];
            {
                const FloorRounding rounding;
                // The factor 512.0 is applied after the hold; the single form below keeps that
                // order by multiplying the result of HeldIncrement, since holding a scaled
                // increment would give other values at the top.
                OctaveStepsFloor<FloorRounding>(t, chunk, n, 512.0, steps);
                for (int32_t i = 0; i < n; ++i)
                    single[i] = HeldIncrement(OctaveIncrementFloor(t, FloorRounding::Inside(chunk[i]))) * 512.0;
                // Both arrays are handed over while the guard is alive, so that their values are
                // settled under floor rounding before the comparison reads them.
                FloorRounding::Stored(steps);
                FloorRounding::Stored(single);
            }
            // Only the slots filled from the list are compared, as bits, so a zero of the wrong
            // sign would fail too.
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(std::bit_cast<uint64_t>(steps[i]), std::bit_cast<uint64_t>(single[i]))
                    << "pitch " << chunk[i] << ", chunk of " << n << ", rate " << rate;
        }
    }
}

TEST(OscOctaveRule, TheChunkStepsAreTheSingleIncrementsHeld) {
    // At the top pitch the increment is 13.75 x 2^31 / rate: about 670 thousand cycles per sample
    // at 44100 Hz and 2.95 million at 10000 Hz.
    for (double rate : {44100.0, 10000.0}) ExpectChunkStepsAtRate(rate);
}

TEST(OscTables, TheChunkSineIsTheSingleLookupStored) {
    const SineTable& t = Sine44k();
    // Each round reads the first n positions, so the list must hold at least kChunkSamples of
    // them. It takes in both zeros, negative positions and both sides of the wrap at 512.
    const std::vector<double> positions = {0.0, -0.0, 0.5, 511.999, 512.0, -0.25, -511.5, 1e6 + 0.3,
                                           -1e6 - 0.7, 0x1p40 + 0.5, 255.75, 128.0, 384.0, 3.3, -7.9, 100.125};
    for (int32_t n : {kChunkSamples, 3}) {
        float chunk[kChunkSamples];
        float single[kChunkSamples];
        {
            const FloorRounding rounding;
            SineChunk(t, positions.data(), n, chunk);
            // The narrowing to float has to happen inside the guard as well, because that
            // conversion follows the current rounding mode and could otherwise differ in the last
            // bit.
            for (int32_t i = 0; i < n; ++i)
                single[i] = static_cast<float>(SineAt(t, FloorRounding::Inside(positions[static_cast<size_t>(i)])));
            FloorRounding::Stored(chunk);
            FloorRounding::Stored(single);
        }
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(chunk[i]), std::bit_cast<uint32_t>(single[i]))
                << "position " << positions[static_cast<size_t>(i)] << ", chunk of " << n;
    }
}

TEST(OscOctaveRule, FollowsOneVoltPerOctaveAcrossTheWholeRange) {
    const PitchTables t = PitchTablesAt(48000.0);
    // The step of 0.37 volts moves the sampled point to different places between table entries
    // from octave to octave.
    for (double volts = -30.0; volts < 31.0; volts += 0.37) {
        const float v = static_cast<float>(volts / 10.0);
        // The expected value starts from the rounded float v and not from volts, so the error of
        // the conversion is not blamed on the rule. The tolerance is relative because the
        // increments span about 61 octaves.
        const double exact = 13.75 * std::exp2(v * 10.0) / 48000.0;
        ASSERT_NEAR(OctaveFloorInLoop(t, v), exact, exact * 5e-6) << volts;
        ASSERT_NEAR(OctaveIncrementNearest(t, v), exact, exact * 5e-6) << volts;
    }
}

TEST(OscOctaveRule, PitchesOutsideTheRangeHoldAtItsEnds) {
    const PitchTables t = PitchTablesAt(48000.0);
    const double top = 13.75 * std::exp2(31.0) / 48000.0;
    const double bottom = 13.75 * std::exp2(-30.0) / 48000.0;
    // Both rules have the same signature, which lets one loop test them. The floor rule comes
    // wrapped in its rounding guard, while the nearest rule is called directly under the thread's
    // own mode.
    for (auto rule : {&OctaveFloorInLoop, &OctaveIncrementNearest}) {
        EXPECT_NEAR(rule(t, 4.0f), top, top * 1e-6);
        EXPECT_NEAR(rule(t, 1e30f), top, top * 1e-6);
        EXPECT_NEAR(rule(t, std::numeric_limits<float>::infinity()), top, top * 1e-6);
        EXPECT_NEAR(rule(t, -4.0f), bottom, bottom * 1e-6);
        EXPECT_NEAR(rule(t, -std::numeric_limits<float>::infinity()), bottom, bottom * 1e-6);
        // A pitch that is not a number takes the bottom of the range, so the oscillator gets a
        // finite increment from it.
        EXPECT_NEAR(rule(t, std::numeric_limits<float>::quiet_NaN()), bottom, bottom * 1e-6);
    }
}

TEST(OscNumeric, RoundingToNearestIgnoresTheThreadsRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        // Ties go to the even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2. Rounding by the
        // thread's mode would give 3 for 2.5 under FE_UPWARD.
        EXPECT_EQ(RoundHalfEven(2.5), 2.0);
        EXPECT_EQ(RoundHalfEven(3.5), 4.0);
        EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
        EXPECT_EQ(RoundHalfEven(-2.56), -3.0);
        EXPECT_EQ(RoundHalfEven(2.7), 3.0);
    }
    // The checks in the loop are EXPECT and not ASSERT, so this line runs even after a failure.
    std::fesetround(saved);
}

TEST(OscNumeric, FloorSplitsExactlyUnderEveryRoundingMode) {
    // The integer goes towards minus infinity and the fraction stays at or above zero: -0.25 is -1
    // + 0.75. At 1e15 doubles lie 0.125 apart, so the added 0.5 is still held exactly.
    struct Case {
        double x;
        int64_t integer;
        double fraction;
    } cases[] = {
        {-0.25, -1, 0.75}, {3.99, 3, 0.99},  {-3.0, -3, 0.0},  {0.0, 0, 0.0},
        {-0.0, 0, 0.0},    {2.5, 2, 0.5},    {-2.5, -3, 0.5},  {1e15 + 0.5, 1000000000000000, 0.5},
    };
    const int saved = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        for (const Case& c : cases) {
            const Floored f = Floor(c.x);
            EXPECT_EQ(f.integer, c.integer) << c.x << " mode " << mode;
            // The whole part must be the same number as the integer, only as a double.
            EXPECT_EQ(f.whole, static_cast<double>(c.integer)) << c.x << " mode " << mode;
            EXPECT_NEAR(f.fraction, c.fraction, 1e-12) << c.x << " mode " << mode;
        }
    }
    std::fesetround(saved);
}

TEST(OscWrap, KeepsTheFractionAndRestartsALostPhaseAtZero) {
    // The expected fraction is written as 1.2 - 1.0 because the subtraction keeps the rounding
    // error of 1.2, which the literal 0.2 lacks.
    EXPECT_DOUBLE_EQ(Wrap(1.2).fraction, 1.2 - 1.0);
    EXPECT_EQ(Wrap(1.2).cycles, 1);
    // Cycles are counted by floor: -1.1 is -2 + 0.9.
    EXPECT_EQ(Wrap(-1.1).cycles, -2);
    EXPECT_NEAR(Wrap(-1.1).fraction, 0.9, 1e-15);
    // Just below a whole cycle the fraction would round to 1.0: it is the next cycle's start.
    EXPECT_EQ(Wrap(-1e-20).fraction, 0.0);
    // The cycle count moves up together with the fraction, from floor's -1 to 0, so that count
    // plus fraction still gives the phase.
    EXPECT_EQ(Wrap(-1e-20).cycles, 0);
    for (double lost : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(Wrap(lost).fraction, 0.0);
        EXPECT_EQ(Wrap(lost).cycles, 0);
    }
}

// One sample of a shape at position x, through the sample loop with static Phase p.
template <class Shape>
double ShapeAt(double x, float p = 0.0f) {
    ShapeContext context;
    // Only the sine table is filled in, so a shape that works through the context's state pointers
    // cannot be tested with this helper.
    context.sine = &Sine44k();
    Shape shape(context);
    float out = 0.0f;
    RenderLoop(BlockIncrement{0.0}, shape, StaticPhase{p}, &out, 1, x, se::HostSseState());
    return out;
}

// The same single sample with the phase offset read from a stream; the by-value parameter p serves
// as a buffer of one element and lives until the render returns.
template <class Shape>
double ShapeAtStreaming(double x, float p) {
    ShapeContext context;
    context.sine = &Sine44k();
    Shape shape(context);
    float out = 0.0f;
    RenderLoop(BlockIncrement{0.0}, shape, StreamingPhase{&p}, &out, 1, x, se::HostSseState());
    return out;
}

// Function pointers to the instantiated helpers let one loop run over shapes that are separate
// template types.
struct PositionCase {
    const char* name;
    double (*at)(double, float);
    double (*streaming)(double, float);
    double expected[5];  // at x = 0, 1/8, 1/4, 1/2, 3/4
};

// Expands to the first three fields of a PositionCase in their declared order: the name, the
// static helper and the streaming one.
#define SHAPE(S) #S, &ShapeAt<S>, &ShapeAtStreaming<S>

// Each row can be checked by its formula. RipSaw1 is x^2 - 0.5, so 1/8 gives 0.015625 - 0.5 =
// -0.484375; RipSaw2 is x^4 - 0.5, so 3/4 gives 0.31640625 - 0.5 = -0.18359375. The ramps use 1 -
// x in place of x, and the SharkR and SharkL rows are RipSaw1 and RipRamp1 with the sign turned.
const PositionCase kPositions[] = {
    {SHAPE(Sinic), {0, 0.375, 0.5, 0, -0.5}},
    {SHAPE(Tri), {0, 0.25, 0.5, 0, -0.5}},
    {SHAPE(Peak), {0, 0.125, 0.5, 0, -0.5}},
    {SHAPE(Dip), {0.5, 0.0625, -0.25, -0.5, -0.25}},
    {SHAPE(Hump), {-0.5, -0.0625, 0.25, 0.5, 0.25}},
    {SHAPE(Saw), {-0.5, -0.375, -0.25, 0, 0.25}},
    {SHAPE(RipSaw1), {-0.5, -0.484375, -0.4375, -0.25, 0.0625}},
    {SHAPE(RipSaw2), {-0.5, -0.499755859375, -0.49609375, -0.4375, -0.18359375}},
    {SHAPE(Ramp), {0.5, 0.375, 0.25, 0, -0.25}},
    {SHAPE(RipRamp1), {0.5, 0.265625, 0.0625, -0.25, -0.4375}},
    {SHAPE(RipRamp2), {0.5, 0.086181640625, -0.18359375, -0.4375, -0.49609375}},
    {SHAPE(SharkR), {0.5, 0.484375, 0.4375, 0.25, -0.0625}},
    {SHAPE(SharkL), {-0.5, -0.265625, -0.0625, 0.25, 0.4375}},
    {SHAPE(PureSine), {0, 0.35355339059327373, 0.5, 0, -0.5}},
};

TEST(OscShapes, ValuesAtTheTablePositions) {
    // All five positions are exact in both float and double, so they arrive unchanged whether
    // given as start phase or as Phase input.
    const double xs[5] = {0.0, 0.125, 0.25, 0.5, 0.75};
    for (const PositionCase& c : kPositions) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(c.at(xs[k], 0.0f), c.expected[k], 1e-7) << c.name << " at x = " << xs[k];
            // The same position reached through the Phase input, static or streaming.
            EXPECT_NEAR(c.at(0.0, static_cast<float>(xs[k])), c.expected[k], 1e-7) << c.name;
            EXPECT_NEAR(c.streaming(0.0, static_cast<float>(xs[k])), c.expected[k], 1e-7) << c.name;
        }
    }
}

TEST(OscShapes, SineReadsTheTableAtItsPoints) {
    const SineTable& t = Sine44k();
    EXPECT_EQ(ShapeAt<Sine>(0.0), 0.0);
    // Position 0.125 x 512 = 64 has no fraction, so the slope adds nothing and the sample equals
    // the entry exactly.
    EXPECT_EQ(ShapeAt<Sine>(0.125), t.point[64].value);
    EXPECT_EQ(ShapeAt<Sine>(0.25), 0.5);
    // Compared with the entry itself and not with 0, because a computed sine of half a cycle need
    // not be exactly zero.
    EXPECT_EQ(ShapeAt<Sine>(0.5), t.point[256].value);
    EXPECT_EQ(ShapeAt<Sine>(0.75), -0.5);
    // An offset of 1/1024 of a cycle is half a table step, which gives position 256.5.
    EXPECT_FLOAT_EQ(ShapeAt<Sine>(0.5 + 1.0 / 1024), t.point[256].value + 0.5f * t.point[256].slope);
}

TEST(OscShapes, PositionsACycleApartAgreeAlsoBelowZero) {
    for (const PositionCase& c : kPositions) {
        EXPECT_NEAR(c.at(-0.25, 0.0f), c.at(0.75, 0.0f), 1e-7) << c.name;
        EXPECT_NEAR(c.at(1.75, 0.0f), c.at(0.75, 0.0f), 1e-7) << c.name;
        // A whole cycle of Phase input is no shift at all.
        EXPECT_NEAR(c.at(0.3, 1.0f), c.at(0.3, 0.0f), 1e-7) << c.name;
        EXPECT_NEAR(c.at(0.3, -1.0f), c.at(0.3, 0.0f), 1e-7) << c.name;
    }
    // Position -0.1 wraps to 0.9, on the last quarter where Tri climbs back to zero with slope 2:
    // 2 x (0.9 - 1) = -0.2.
    EXPECT_NEAR(ShapeAt<Tri>(-0.1), -0.2, 1e-7);
    EXPECT_NEAR(ShapeAt<Tri>(0.9), -0.2, 1e-7);
}

TEST(OscShapes, PulseWidthComesFromThePhaseInput) {
    // The level is high while the wrapped phase is at most (1 + p) / 2. With p = 0.5 the limit is
    // 0.75, so 0.74 is high and 0.76 is low; the limit itself still counts as high, as 0.5 with p
    // = 0 shows. At p = -1.5 the limit is -0.25, which no wrapped phase reaches.
    struct Case {
        double phi;
        float p;
        double expected;
    } cases[] = {
        {0.5, 0.0f, 0.5},   {0.5000001, 0.0f, -0.5}, {0.0, 0.0f, 0.5},     {0.74, 0.5f, 0.5},
        {0.76, 0.5f, -0.5}, {0.99, 1.0f, 0.5},       {0.0, -1.0f, 0.5},    {0.01, -1.0f, -0.5},
        {0.0, -1.5f, -0.5}, {0.99, 3.0f, 0.5},       {1.25, 0.0f, 0.5},    {-0.25, 0.0f, -0.5},
        // A width or phase that is not a number compares false: the low level.
        {0.0, std::numeric_limits<float>::quiet_NaN(), -0.5}, {kNaN, 0.0f, -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShapeAt<Pulse>(c.phi, c.p), c.expected) << c.phi << " " << c.p;
        EXPECT_EQ(ShapeAtStreaming<Pulse>(c.phi, c.p), c.expected) << c.phi << " " << c.p;
    }
}

TEST(OscRenderLoop, StepsAfterEachSampleAndWrapsOnce) {
    ShapeContext context;
    Saw saw(context);
    float out[4];
    // The samples are taken at 0, 0.3, 0.6 and 0.9 before each step, and the last step to 1.2
    // wraps to the returned 0.2.
    const double up = RenderLoop(BlockIncrement{0.3}, saw, StaticPhase{0.0f}, out, 4, 0.0, se::HostSseState());
    EXPECT_NEAR(up, 0.2, 1e-12);
    // Copied because the second render overwrites out.
    const std::vector<float> rising(out, out + 4);
    EXPECT_NEAR(rising[0], -0.5, 1e-7);
    EXPECT_NEAR(rising[1], -0.2, 1e-7);
    EXPECT_NEAR(rising[2], 0.1, 1e-7);
    EXPECT_NEAR(rising[3], 0.4, 1e-7);
    // Going down from 0.1, the wrapped positions are 0.1, 0.8, 0.5 and 0.2, and the step after the
    // last sample ends at 0.9.
    const double down = RenderLoop(BlockIncrement{-0.3}, saw, StaticPhase{0.0f}, out, 4, 0.1, se::HostSseState());
    EXPECT_NEAR(down, 0.9, 1e-12);
    EXPECT_NEAR(out[0], -0.4, 1e-7);
    EXPECT_NEAR(out[1], 0.3, 1e-7);
    EXPECT_NEAR(out[2], 0.0, 1e-7);
    EXPECT_NEAR(out[3], -0.3, 1e-7);
}

TEST(OscRenderLoop, AStaticPhaseNeverReachesTheStoredPhase) {
    ShapeContext context;
    context.sine = &Sine44k();
    for (float p : {0.0f, 0.37f, -0.8f}) {
        Sine sine(context);
        Tri tri(context);
        float out[16];
        // Sixteen steps from 0.4 give 0.4 + 16 x 0.07 = 1.52, which wraps to 0.52 whatever p is. A
        // loop that added p to its running phase would return another value for 0.37 and -0.8.
        EXPECT_NEAR(RenderLoop(BlockIncrement{0.07}, sine, StaticPhase{p}, out, 16, 0.4, se::HostSseState()), 0.52, 1e-12) << p;
        EXPECT_NEAR(RenderLoop(BlockIncrement{0.07}, tri, StaticPhase{p}, out, 16, 0.4, se::HostSseState()), 0.52, 1e-12) << p;
    }
}

// A routine's entry reads the host's state and the loop switches straight from it to its
// own rounding and back: the host gets its own state back exactly, its flags included and
// nothing of the loop's rounding or flags in it, whatever rounding, flush-to-zero or
// denormals-are-zero it had; and the samples are the module's.
TEST(OscRenderLoop, HandsTheHostsStateBackExactly) {
    const unsigned int saved = _mm_getcsr();
    ShapeContext context;
    // None of these modes rounds down, so floor rounding left behind by the loop would show in
    // each of them.
    for (unsigned int rounding : {_MM_ROUND_NEAREST, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
        for (unsigned int extra : {0u, 0x8040u /* flush-to-zero, denormals-are-zero */, 0x0021u /* flags */}) {
            // The rounding, flag and flush bits are cleared before the case's own are set, while
            // the exception masks stay as saved, so the invalid operation below does not trap.
            const unsigned int host = (saved & ~_MM_ROUND_MASK & ~_MM_EXCEPT_MASK & ~0x8040u) | rounding | extra;
            _mm_setcsr(host);
            float out[8];
            Pulse pulse(context);
            const float nan = std::numeric_limits<float>::quiet_NaN();
            const float width[8] = {0.0f, nan, 0.0f, -nan, 0.0f, 0.0f, 0.0f, 0.0f};
            // Comparing the NaN widths raises the invalid flag inside the loop.
            RenderLoop(BlockIncrement{0.3}, pulse, StreamingPhase{width}, out, 8, 0.25, se::HostSseState());
            // The register is read before this test compares any floats, since such a comparison
            // could raise flags of its own.
            EXPECT_EQ(_mm_getcsr(), host) << rounding << " " << extra;
            EXPECT_EQ(out[2], -0.5f);  // 0.25 + 2 x 0.3 = 0.85: past the half cycle
        }
    }
    // The whole register goes back, including the flags raised since it was saved being dropped.
    _mm_setcsr(saved);
}

// Inside an entry of the framework, which has set the module's state, a loop made with
// the default FloorRounding leaves the module's state.
TEST(OscRenderLoop, FloorRoundingLeavesTheModulesState) {
    const unsigned int saved = _mm_getcsr();
    // Upward rounding makes the host's state differ from floor rounding, so a return to the wrong
    // one can be told apart.
    _mm_setcsr((saved & ~_MM_ROUND_MASK) | _MM_ROUND_UP);
    {
        // The entry has to be alive around the guard: the inner scope ends first, and the check
        // then sees what the guard left while the entry still holds the module's state.
        const se::SseState entry;
        { const FloorRounding rounding; }
        // Masked to the control bits, because the flags are not part of the state being compared.
        EXPECT_EQ(_mm_getcsr() & se::kMxcsrControlBits, se::kModuleMxcsr);
    }
    // After the entry ends the whole register must match what was set above, flags included.
    EXPECT_EQ(_mm_getcsr(), (saved & ~_MM_ROUND_MASK) | _MM_ROUND_UP);
    _mm_setcsr(saved);
}

TEST(OscGenerator, FirstThreeDrawsFromTheOpeningSeed) {
    uint32_t state = kSeedAtOpen;
    // Each draw is a signed 32-bit integer times 2^-32, which puts it from -0.5 up to 0.5; the
    // first is about -0.0665. Such integers and the scaling are exact in a double, so equality
    // holds. Draw advances state, so the order of the three lines matters.
    EXPECT_EQ(Draw(state), -285764591 * 0x1p-32);
    EXPECT_EQ(Draw(state), -1701392656 * 0x1p-32);
    EXPECT_EQ(Draw(state), -69862629 * 0x1p-32);
}

TEST(OscSyncEdge, HighIsJudgedOnTheBitPattern) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A sample is high when its bits, read as a signed integer, are above zero. The smallest
    // denormal 1e-45f has the pattern 1 and is high, even where denormals-are-zero would make a
    // float comparison call it zero; a set sign bit makes -0.0f and minus infinity low. A NaN goes
    // by its sign alone.
    struct Case {
        float sample;
        bool high;
    } cases[] = {
        {0.0f, false},  {-0.0f, false}, {-1.0f, false}, {1e-45f, true},  {0.5f, true},
        {std::numeric_limits<float>::infinity(), true}, {-std::numeric_limits<float>::infinity(), false},
        {nan, !std::signbit(nan)},      {-nan, std::signbit(nan)},
    };
    for (const Case& c : cases) EXPECT_EQ(SyncHigh(c.sample), c.high) << c.sample;
    EXPECT_TRUE(RisingEdge(-0.0f, 1.0f));
    // Reaching zero is not yet an edge, since zero itself is low.
    EXPECT_FALSE(RisingEdge(-1.0f, 0.0f));
    // The earlier sample was already high, so a further rise does not restart anything.
    EXPECT_FALSE(RisingEdge(0.5f, 1.0f));
}

TEST(OscSyncEdge, RestartPhaseRunsTheCrossedFractionOfOneIncrement) {
    // The restart phase is the increment times now / (now - before), the part of the step after
    // the zero crossing: 1 / 2 of 0.1 here, all of it from 0, and 1 / 4 from -3.
    EXPECT_NEAR(RestartPhase(0.1, -1.0f, 1.0f), 0.05, 1e-8);
    EXPECT_NEAR(RestartPhase(0.1, 0.0f, 1.0f), 0.1, 1e-8);
    EXPECT_NEAR(RestartPhase(0.1, -3.0f, 1.0f), 0.025, 1e-8);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(RestartPhase(0.1, -inf, 1.0f), 0.0);
    // Infinity over infinity is not a number, and the result must still be a usable phase, so it
    // falls back to zero.
    EXPECT_EQ(RestartPhase(0.1, -1.0f, inf), 0.0);
    // Half of 1e300 is a finite phase, but doubles of that size are all whole numbers and have no
    // fraction of a cycle to keep.
    EXPECT_EQ(RestartPhase(1e300, -1.0f, 1.0f), 0.0);
}

}  // namespace
}  // namespace mod_osc
