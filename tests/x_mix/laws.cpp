// The cross mixer's gain laws and sample loops, checked directly on the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "x_mix/mix_laws.h"
#include "x_mix/mix_render.h"

namespace {

using x_mix::Gains;

// One row gives a control value and the two gains expected for it. The control counts 10 V as 1,
// so 0.25 stands for +2.5 V and the ends of the range are -0.5 and 0.5.
struct LawCase {
    const char* law;
    Gains (*compute)(float);
    float m;
    double gain_a;
    double gain_b;
};

// The five constants share one pointer type, which lets them fill the table's compute field and
// stand together in a braced list that a loop walks with auto.
constexpr auto kBalanced = &x_mix::BalancedLaw::Compute;
constexpr auto kAnalogue = &x_mix::AnalogueLaw::Compute;
constexpr auto kPeak1 = &x_mix::Peak1Law::Compute;
constexpr auto kPeak2 = &x_mix::Peak2Law::Compute;
constexpr auto kPeak3 = &x_mix::Peak3Law::Compute;

const LawCase kLawCases[] = {
    // The ends of the control pass one signal alone, whatever the law.
    {"Balanced", kBalanced, -0.5f, 1.0, 0.0},  {"Balanced", kBalanced, 0.5f, 0.0, 1.0},
    {"Analogue", kAnalogue, -0.5f, 1.0, 0.0},  {"Analogue", kAnalogue, 0.5f, 0.0, 1.0},
    {"Peak1", kPeak1, -0.5f, 1.0, 0.0},        {"Peak1", kPeak1, 0.5f, 0.0, 1.0},
    {"Peak2", kPeak2, -0.5f, 1.0, 0.0},        {"Peak2", kPeak2, 0.5f, 0.0, 1.0},
    {"Peak3", kPeak3, -0.5f, 1.0, 0.0},        {"Peak3", kPeak3, 0.5f, 0.0, 1.0},
    // Centre.
    {"Balanced", kBalanced, 0.0f, 0.5, 0.5},   {"Analogue", kAnalogue, 0.0f, 0.75, 0.75},
    {"Peak1", kPeak1, 0.0f, 1.0, 1.0},         {"Peak2", kPeak2, 0.0f, 1.0, 1.0},
    {"Peak3", kPeak3, 0.0f, 1.0, 1.0},
    // Negative zero takes Signal_A's branch of the Peak laws and still gives both at full level.
    {"Balanced", kBalanced, -0.0f, 0.5, 0.5},  {"Analogue", kAnalogue, -0.0f, 0.75, 0.75},
    {"Peak1", kPeak1, -0.0f, 1.0, 1.0},        {"Peak2", kPeak2, -0.0f, 1.0, 1.0},
    {"Peak3", kPeak3, -0.0f, 1.0, 1.0},
    // Halfway to Signal_B (+2.5 V).
    {"Balanced", kBalanced, 0.25f, 0.25, 0.75}, {"Analogue", kAnalogue, 0.25f, 0.4375, 0.9375},
    {"Peak1", kPeak1, 0.25f, 0.5, 1.0},        {"Peak2", kPeak2, 0.25f, 0.25, 1.0},
    {"Peak3", kPeak3, 0.25f, 0.75, 1.0},
    // Halfway to Signal_A (-2.5 V): the mirror image.
    {"Balanced", kBalanced, -0.25f, 0.75, 0.25}, {"Analogue", kAnalogue, -0.25f, 0.9375, 0.4375},
    {"Peak1", kPeak1, -0.25f, 1.0, 0.5},       {"Peak2", kPeak2, -0.25f, 1.0, 0.25},
    {"Peak3", kPeak3, -0.25f, 1.0, 0.75},
    // The control is not clamped.
    {"Balanced", kBalanced, 1.0f, -0.5, 1.5},  {"Peak1", kPeak1, 1.0f, -1.0, 1.0},
    {"Peak2", kPeak2, -1.0f, 1.0, 1.0},        {"Peak3", kPeak3, -1.0f, 1.0, -3.0},
};

TEST(XMixLaws, GainsOverTableOfControlValues) {
    for (const LawCase& c : kLawCases) {
        const Gains g = c.compute(c.m);
        const std::string where = std::string(c.law) + " at m=" + std::to_string(c.m) +
                                  (std::signbit(c.m) ? " (sign set)" : "");
        EXPECT_DOUBLE_EQ(g.a, c.gain_a) << where;
        EXPECT_DOUBLE_EQ(g.b, c.gain_b) << where;
    }
}

TEST(XMixLaws, NonFiniteControlGivesNonFiniteGainsWithoutTrapping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto compute : {kBalanced, kAnalogue, kPeak1, kPeak2, kPeak3}) {
        const Gains g = compute(nan);
        // One NaN gain is enough, because the Peak laws hold one of the two gains at 1 on either
        // side of the centre.
        EXPECT_TRUE(std::isnan(g.a) || std::isnan(g.b));
    }
    // Balanced moves its gains in opposite directions, 0.5 - m and 0.5 + m, so an infinite control
    // drives them to opposite infinities.
    const Gains g = kBalanced(inf);
    EXPECT_EQ(g.a, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(g.b, std::numeric_limits<double>::infinity());
}

// Guard samples either side of the stretch show that nothing outside it is written.
constexpr float kGuard = 12345.0f;

TEST(XMixRender, StreamingControlTakesNewGainsEverySample) {
    const std::vector<float> a = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> b = {-1.0f, -1.0f, -1.0f, -1.0f};
    const std::vector<float> mix = {-0.5f, 0.0f, 0.25f, 0.5f};
    // Six samples hold a stretch of four. The kernel gets a pointer to the second one, which
    // leaves a guard at index 0 and another at index 5.
    std::vector<float> out(6, kGuard);
    x_mix::MixWithControlStream<x_mix::BalancedLaw>(a.data(), b.data(), mix.data(), out.data() + 1, 4);
    // The third sample has the gains 0.25 and 0.75, so it is 0.25 * 1 + 0.75 * -1 = -0.5. The
    // first and last pass a and b alone.
    EXPECT_EQ(out, (std::vector<float>{kGuard, 1.0f, 0.0f, -0.5f, -1.0f, kGuard}));
}

TEST(XMixRender, FixedControlUsesOneSetOfGainsForTheStretch) {
    const std::vector<float> a = {0.2f, -0.4f, 0.6f};
    const std::vector<float> b = {0.1f, 0.1f, 0.1f};
    std::vector<float> out(5, kGuard);
    x_mix::MixWithFixedControl<x_mix::Peak2Law>(a.data(), b.data(), 0.25f, out.data() + 1, 3);
    // Peak2 at 0.25 gives the gains 0.25 and 1. The expected sums are formed in double and rounded
    // to float once, since the comparison is exact and rounding at each step could change the last
    // bit.
    EXPECT_EQ(out, (std::vector<float>{kGuard, static_cast<float>(0.25 * 0.2f + 0.1f),
                                       static_cast<float>(0.25 * -0.4f + 0.1f),
                                       static_cast<float>(0.25 * 0.6f + 0.1f), kGuard}));
}

}  // namespace
