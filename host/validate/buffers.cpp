// Checks guard-pages and canary: the module touches no memory outside the host's buffers
// (each buffer lies flush against an inaccessible page, after it in one half of the runs and
// before it in the other), and writes only the call's samples of its outputs, never an input.
#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

const int32_t kBlockSizes[] = {1, 7, 64, 333};
constexpr int kRunsPerBlockSize = 6;

// Calls that start at the first sample and end at the last one, and cuts in between.
Scenario BufferScenario(const ModulePins& pins, const std::vector<int16_t>& row, int32_t block_size, int run,
                        Random& random) {
    Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 3, 8 * block_size + 5, random);
    scenario.block_size = block_size;
    if (run % 2 == 1) scenario.split_seed = random.Next();
    return scenario;
}

void PlayAll(CheckContext& context, const Watch& watch, const char* what, bool judge_writes) {
    Driver driver(context.library, watch);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 2, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t block_size : kBlockSizes) {
        for (int run = 0; run < kRunsPerBlockSize; ++run) {
            const Scenario scenario = BufferScenario(pins, rows[next_row++ % rows.size()], block_size, run, context.random);
            context.Announce(driver, scenario, what);
            const Run result = driver.Play(scenario);
            if (judge_writes) RequireNoFault(result.canary_fault);
        }
    }
    // Every row of choices, so that no routine escapes.
    for (; next_row < rows.size(); ++next_row) {
        const Scenario scenario = BufferScenario(pins, rows[next_row], 64, static_cast<int>(next_row), context.random);
        context.Announce(driver, scenario, what);
        const Run result = driver.Play(scenario);
        if (judge_writes) RequireNoFault(result.canary_fault);
    }
}

}  // namespace

void CheckGuardPages(CheckContext& context) {
    Watch watch;
    watch.flush = GuardedBuffer::Flush::After;
    PlayAll(context, watch, "buffers flush against the page after them", false);
    watch.flush = GuardedBuffer::Flush::Before;
    PlayAll(context, watch, "buffers flush against the page before them", false);
}

void CheckCanary(CheckContext& context) {
    Watch watch;
    watch.canary = true;
    PlayAll(context, watch, "canary outside each call's samples", true);
}

}  // namespace modhost::validate
