// A sample rate of 0, below 0 or not a number: kept as given, harmless to the output, and
// forgotten at the next open at a good rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/framework/module_table.h"

namespace {

using module_table::ModuleCase;
using modhost::Instance;

constexpr int32_t kBlock = 64;
constexpr int kBlocks = 3;

class BadSampleRate : public testing::TestWithParam<ModuleCase> {};

TEST_P(BadSampleRate, GivesFiniteSamplesAndANewOpenAtAGoodRateRecoversFully) {
    const ModuleCase& c = GetParam();
    Instance fresh(module_table::Load(c));
    fresh.SetSampleRate(48000.0f);
    fresh.SetBlockSize(kBlock);
    // Samples are kept as bit patterns, so the comparison at the end is exact and even tells -0
    // from +0.
    const std::vector<uint32_t> expected = module_table::OpenAndRun(fresh, c, kBlocks);

    // -0.0f equals 0 in comparisons but turns a division by it to the opposite sign; a NaN fails
    // every ordered comparison, so a plain "rate <= 0" test misses it.
    for (float rate : {0.0f, -0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                       -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        Instance instance(module_table::Load(c));
        instance.SetSampleRate(rate);
        instance.SetBlockSize(kBlock);
        for (uint32_t bits : module_table::OpenAndRun(instance, c, kBlocks)) {
            float sample;
            std::memcpy(&sample, &bits, sizeof sample);
            ASSERT_TRUE(std::isfinite(sample));
        }
        // The same instance is used again on purpose: anything the bad rate left behind would show
        // as a difference from the fresh instance's samples.
        instance.SetSampleRate(48000.0f);
        EXPECT_EQ(module_table::OpenAndRun(instance, c, kBlocks), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, BadSampleRate, testing::ValuesIn(module_table::Modules()),
                         module_table::CaseName);

}  // namespace
