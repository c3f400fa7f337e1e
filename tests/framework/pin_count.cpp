// A host that holds fewer or more pins than a module describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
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
    for (int32_t count : {0, c.out_pin, c.sample_pins - 1}) {
        SCOPED_TRACE(count);
        const std::string held = count == 0 ? "no pins" : std::to_string(count) + (count == 1 ? " pin" : " pins");
        EXPECT_DEATH(
            {
                Instance instance(module_table::Load(c));
                instance.SetPinCount(count);
                instance.Open();
            },
            "contract failed: the host holds " + held + ", the module needs " + std::to_string(c.sample_pins) +
                " sample pins .*se_sdk2/SEModule_base\\.cpp:[0-9]+");
    }
}

// Opens an instance holding `held` pins, its switches set where held, and runs three
// blocks with the output filled once beforehand with a value no module writes: a sample
// left unwritten stays that value, while a module that holds a steady output keeps the
// samples it wrote before. The output bits of the three blocks.
std::vector<uint32_t> RunOverSentinel(const ModuleCase& c, int32_t held, int32_t switches_below) {
    constexpr float kSentinel = 0.123f;
    Instance instance(module_table::Load(c));
    instance.SetBlockSize(kBlock);
    instance.SetPinCount(held);
    instance.Open();
    for (const auto& [pin, value] : c.switches)
        if (pin < switches_below) instance.SetEnum(pin, value);
    module_table::FillInputs(instance);
    instance.SendInitialStatus();
    float* out = instance.Buffer(c.out_pin);
    std::fill_n(out, kBlock, kSentinel);
    std::vector<uint32_t> bits;
    for (int block = 0; block < 3; ++block) {
        instance.StartBlock();
        if (instance.Sleeping()) {
            instance.Skip(kBlock);
        } else {
            instance.Process(kBlock);
        }
        const float* unwritten = std::find(out, out + kBlock, kSentinel);
        EXPECT_EQ(unwritten, out + kBlock) << "block " << block << ", sample " << (unwritten - out) << " never written";
        EXPECT_TRUE(std::all_of(out, out + kBlock, [](float x) { return std::isfinite(x); })) << "block " << block;
        const std::vector<uint32_t> block_bits = module_table::Bits(out, kBlock);
        bits.insert(bits.end(), block_bits.begin(), block_bits.end());
    }
    return bits;
}

// The choice pins after the last sample pin may be missing: the module runs on its own
// values for them (its defaults) and writes its output, just as a host holding every pin
// at its default would see it.
TEST_P(PinCount, WithoutItsChoicePinsTheModuleRunsOnItsDefaults) {
    const ModuleCase& c = GetParam();
    for (int32_t held = c.sample_pins; held <= c.described_pins; ++held) {
        SCOPED_TRACE("pins held: " + std::to_string(held));
        const std::vector<uint32_t> expected = RunOverSentinel(c, c.described_pins, held);
        EXPECT_EQ(RunOverSentinel(c, held, held), expected);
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
