// Checks host-calls, sleep, determinism, block-split and clock-wrap: how the module behaves
// towards the host over a run, and that its samples depend on its input only.
#include <algorithm>
#include <climits>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

// A module may compute per call what it would otherwise compute per sample, rounding
// differently; more than this is a different signal.
constexpr double kSplitTolerance = 1e-5;
// CheckBlockSplit compares these with a reference run in blocks of 64, so the last entry repeats
// the reference size.
const int32_t kSplitBlockSizes[] = {1, 7, 64};

}  // namespace

// Plays random scenarios and fails on the fault the driver noted in the module's calls to the
// host; samples are not compared. Some runs get a split seed, so the module is also met with calls
// cut at random.
void CheckHostCalls(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 4, 1024, context.random);
        if (context.random.OneIn(2)) scenario.split_seed = context.random.Next();
        context.Announce(driver, scenario);
        RequireNoFault(driver.Play(scenario).host_call_fault);
    }
}

// Plays one scenario twice, first calling the module throughout and then leaving it alone while it
// sleeps, and asks for identical samples. A module that sleeps while its output would still change
// fails here.
void CheckSleep(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        // Long stretches without change, so that a module has time to settle and sleep.
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 2, 2048, context.random);
        // Chosen before the first run, so both runs share the same seed and differ only in
        // honour_sleep.
        if (context.random.OneIn(2)) scenario.split_seed = context.random.Next();
        context.Announce(driver, scenario, "the host keeps calling");
        const Run called = driver.Play(scenario);
        // Read from the run in which the host keeps calling, before honour_sleep is switched on.
        RequireNoFault(called.sleep_fault);
        scenario.honour_sleep = true;
        context.Announce(driver, scenario, "the host stops calling a sleeping module");
        const Run slept = driver.Play(scenario);
        RequireSame(pins, called, slept, 0.0, "a sleeping module called on gives other samples than one left asleep");
    }
}

void CheckDeterminism(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        const Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 3, 1024, context.random);
        // Fresh for each row: a reset in an earlier row may have started a new random sequence.
        Driver first(context.library);
        context.Announce(first, scenario, "a fresh object");
        const Run expected = first.Play(scenario);

        Driver second(context.library);
        context.Announce(second, scenario, "another fresh object");
        RequireSame(pins, expected, second.Play(scenario), 0.0, "a second fresh object gives other samples");

        // A reset may start what a fresh object does not (a new random sequence, which the
        // interface allows): objects reset alike are compared with each other.
        const auto reset_twice = [](Instance& instance) {
            instance.Reset(0);
            instance.Reset(3);
        };
        Driver reset(context.library);
        context.Announce(reset, scenario, "reset (MD_RESET 0 and 3) after the open");
        const Run after_reset = reset.Play(scenario, reset_twice);
        Driver reset_again(context.library);
        context.Announce(reset_again, scenario, "another object reset (MD_RESET 0 and 3) after the open");
        RequireSame(pins, after_reset, reset_again.Play(scenario, reset_twice), 0.0,
                    "two objects reset after their open give other samples");

        const Scenario other = RandomScenario(pins, row, InputRange::Moderate, 3, 700, context.random);
        context.Announce(first, other, "another run before the object is reset and opened again");
        first.Play(other);
        reset_twice(first.Object());
        context.Announce(first, scenario, "the same object reset (MD_RESET 0 and 3) and reopened");
        RequireSame(pins, after_reset, first.Play(scenario), 0.0,
                    "the object reset and reopened gives other samples than one reset after its open");
    }
}

void CheckBlockSplit(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        // 896 samples divide evenly by the sizes tried: 128 blocks of 7 or 14 of 64.
        Scenario scenario = RandomScenario(pins, row, InputRange::Steady, 3, 7 * 64 * 2, context.random);
        scenario.block_size = 64;
        context.Announce(driver, scenario);
        const Run expected = driver.Play(scenario);
        for (int32_t block_size : kSplitBlockSizes) {
            scenario.block_size = block_size;
            context.Announce(driver, scenario);
            // Here the calls themselves differ, so a small tolerance replaces the exact match that
            // the other checks ask for.
            RequireSame(pins, expected, driver.Play(scenario), kSplitTolerance,
                        "in blocks of " + std::to_string(block_size) + " instead of 64");
        }
        // Set again so that the run cut at random does not depend on which size comes last in
        // kSplitBlockSizes. The seed is set only after the loop, to leave those runs uncut.
        scenario.block_size = 64;
        scenario.split_seed = context.random.Next();
        context.Announce(driver, scenario);
        RequireSame(pins, expected, driver.Play(scenario), kSplitTolerance, "in calls cut at random");
    }
}

// Plays the same scenario at its usual start clock and again with the clock passing INT32_MAX, and
// asks for identical samples. Modules that compare clock values directly, without allowing for the
// wrap, can fail here.
void CheckClockWrap(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 2, 512, context.random);
        // The wrap falls inside the first block; every input changes at the wrapped clock.
        const int32_t before_wrap = 1 + context.random.Below(scenario.block_size - 2);
        for (int32_t pin : pins.float_inputs) {
            Change change;
            change.at = before_wrap;
            change.pin = pin;
            change.signal = RandomSignal(InputRange::Moderate, context.random);
            scenario.changes.push_back(change);
        }
        // Enum inputs get the choice the scenario already holds for them, so the event arrives at
        // the wrap without a new random choice.
        for (int32_t pin : pins.enum_inputs) {
            Change change;
            change.at = before_wrap;
            change.pin = pin;
            change.choice = scenario.choices[pin];
            scenario.changes.push_back(change);
        }
        // The changes were appended at the end and have to be put in time order. A stable sort
        // keeps them behind the scenario's own changes at the same sample.
        std::stable_sort(scenario.changes.begin(), scenario.changes.end(),
                         [](const Change& a, const Change& b) { return a.at < b.at; });
        context.Announce(driver, scenario);
        const Run expected = driver.Play(scenario);
        RequireNoFault(expected.host_call_fault);
        // With before_wrap = 100 the clock starts at INT32_MAX - 99: sample 99 has INT32_MAX, and
        // sample 100, where the added changes fall, is the first with a wrapped clock.
        scenario.start_clock = INT32_MAX - (before_wrap - 1);
        context.Announce(driver, scenario);
        const Run wrapped = driver.Play(scenario);
        RequireNoFault(wrapped.host_call_fault);
        RequireSame(pins, expected, wrapped, 0.0, "across the clock's wrap");
    }
}

}  // namespace modhost::validate
