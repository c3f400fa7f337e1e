// Every module across the wrap of the host's 32-bit sample clock: a host that has run for
// days gets the samples and status reports of one that has just started.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <vector>

#include "tests/framework/module_table.h"

namespace {

using module_table::ModuleCase;
using modhost::Instance;

constexpr int32_t kBlock = 64;

struct Driven {
    std::vector<uint32_t> out;
    // Each output status report: pin, status, and its time stamp less the clock it was made at.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> reports;
};

// 44.1 kHz, block 64: the first statuses, 24 samples, a status on every input (which makes a
// module read its inputs at the current clock), the rest of the block and one more block.
Driven Drive(const ModuleCase& c, int32_t start_clock) {
    Instance instance(module_table::Load(c));
    instance.SetSampleRate(44100.0f);
    instance.SetBlockSize(kBlock);
    instance.Open();
    instance.SetClock(start_clock);
    module_table::SetSwitches(instance, c);
    module_table::FillInputs(instance);
    instance.SendInitialStatus();
    Driven run;
    instance.Process(24);
    for (const modhost::PinDescription* pin : instance.AudioPins())
        if (pin->direction == DR_IN) instance.SendStatus(pin->pin_number, PS_CHANGED_ONCE);
    instance.Process(kBlock - 24);
    run.out = module_table::Bits(instance.Buffer(c.out_pin), kBlock);
    instance.StartBlock();
    instance.Process(kBlock);
    const std::vector<uint32_t> second = module_table::Bits(instance.Buffer(c.out_pin), kBlock);
    run.out.insert(run.out.end(), second.begin(), second.end());
    for (const modhost::HostCall& call : instance.Calls())
        if (call.opcode == HC_SET_PIN_STATUS)
            run.reports.emplace_back(call.index, call.value,
                                     SEClockDistance(call.clock, static_cast<int32_t>(call.ptr)));
    return run;
}

class ClockWrap : public testing::TestWithParam<ModuleCase> {};

TEST_P(ClockWrap, SamplesAndStatusReportsAreThoseOfAHostStartedAtZero) {
    const Driven fresh = Drive(GetParam(), 0);
    ASSERT_FALSE(fresh.reports.empty());
    for (const auto& [pin, status, ahead] : fresh.reports) EXPECT_GE(ahead, 0) << pin;
    // The clock wraps on the first sample, and in the middle of the second call.
    for (int32_t start : {INT32_MAX, INT32_MAX - 40}) {
        SCOPED_TRACE(start);
        const Driven wrapped = Drive(GetParam(), start);
        EXPECT_EQ(wrapped.out, fresh.out);
        EXPECT_EQ(wrapped.reports, fresh.reports);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ClockWrap, testing::ValuesIn(module_table::Modules()), module_table::CaseName);

}  // namespace
