// A host that holds fewer or more pins than a module describes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/framework/module_table.h"

namespace {

using module_table::ModuleCase;
using modhost::Instance;

constexpr int32_t kBlock = 64;

class PinCount : public testing::TestWithParam<ModuleCase> {};

// A module cannot write or report an output the host does not hold, nor read an input
// buffer it was never given: that host has broken the interface and is told so at open,
// before any event or process call could reach the missing pin.
TEST_P(PinCount, WithoutTheOutputOrASampleInputOpeningIsAContractFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ModuleCase& c = GetParam();
    for (int32_t count : {c.out_pin, c.sample_pins - 1}) {
        SCOPED_TRACE(count);
        EXPECT_DEATH(
            {
                Instance instance(module_table::Load(c));
                instance.SetPinCount(count);
                instance.Open();
            },
            "contract failed: index >= 0 && index < m_pin_count .*se_sdk2/SEModule_base\\.cpp:[0-9]+");
    }
}

// The choice pins after the last sample pin may be missing: the module runs on its own
// values for them.
TEST_P(PinCount, WithoutItsChoicePinsTheModuleStillRuns) {
    const ModuleCase& c = GetParam();
    Instance instance(module_table::Load(c));
    instance.SetBlockSize(kBlock);
    instance.SetPinCount(c.sample_pins);
    for (uint32_t bits : module_table::OpenAndRun(instance, c, 3)) {
        float sample;
        std::memcpy(&sample, &bits, sizeof sample);
        ASSERT_TRUE(std::isfinite(sample));
    }
}

// Pins the host holds beyond the described ones (none repeats) describe nothing: events
// for them are ignored, whatever status they carry.
TEST_P(PinCount, EventsForPinsBeyondTheDescribedOnesChangeNothing) {
    const ModuleCase& c = GetParam();
    Instance plain(module_table::Load(c));
    plain.SetBlockSize(kBlock);
    const std::vector<uint32_t> expected = module_table::OpenAndRun(plain, c, 2);

    Instance wide(module_table::Load(c));
    wide.SetBlockSize(kBlock);
    wide.SetPinCount(c.described_pins + 2);
    std::vector<uint32_t> out = module_table::OpenAndRun(wide, c, 1);
    wide.ClearCalls();
    for (int32_t status : {int32_t{PS_STATIC}, int32_t{PS_CHANGED_ONCE}, int32_t{PS_STREAMING}, int32_t{3}})
        for (int32_t pin : {c.described_pins, c.described_pins + 1}) wide.SendStatus(pin, status);
    EXPECT_EQ(wide.Count(HC_GET_SAMPLE_CLOCK), static_cast<int>(wide.Calls().size()));
    wide.StartBlock();
    wide.Process(kBlock);
    const std::vector<uint32_t> second = module_table::Bits(wide.Buffer(c.out_pin), kBlock);
    out.insert(out.end(), second.begin(), second.end());
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryModule, PinCount, testing::ValuesIn(module_table::Modules()), module_table::CaseName);

}  // namespace
