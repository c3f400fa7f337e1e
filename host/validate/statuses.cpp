// Checks status-honesty and routine-changes: what the module tells the host about its
// outputs and its process routine is true, so that a host that believes it (a connected
// module that stops reading a static input, a host that caches the routine) loses nothing.
#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

// Scenarios where inputs are held, stream and change between the two, with choices changing
// too: each is a reason for a module to report a status or change its routine.
Scenario StatusScenario(const ModulePins& pins, const std::vector<int16_t>& row, int run, Random& random) {
    const InputRange range = run % 2 == 0 ? InputRange::Steady : InputRange::Moderate;
    Scenario scenario = RandomScenario(pins, row, range, 6, 2048, random);
    if (run % 3 == 1) scenario.split_seed = random.Next();
    if (run % 4 == 3) scenario.block_size = 1 + random.Below(256);
    return scenario;
}

}  // namespace

void CheckStatusHonesty(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    int run = 0;
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, 2 * kMinimumRuns, context.random)) {
        Scenario scenario = StatusScenario(pins, row, run++, context.random);
        context.Announce(driver, scenario);
        RequireNoFault(driver.Play(scenario).status_fault);
        scenario.honour_sleep = true;
        context.Announce(driver, scenario);
        RequireNoFault(driver.Play(scenario).status_fault);
    }
}

void CheckRoutineChanges(CheckContext& context) {
    Driver reading(context.library);
    Watch caching_watch;
    caching_watch.cached_routine = true;
    Driver caching(context.library, caching_watch);
    const ModulePins& pins = reading.Pins();
    int run = 0;
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, 2 * kMinimumRuns, context.random)) {
        const Scenario scenario = StatusScenario(pins, row, run++, context.random);
        context.Announce(reading, scenario, "a host that reads the routine before every call");
        const Run expected = reading.Play(scenario);
        context.Announce(caching, scenario, "a host that caches the routine until the module reports a change");
        RequireSame(pins, expected, caching.Play(scenario), 0.0,
                    "the routine the module last reported (HC_PROCESS_ROUTINE_CHANGED) gives other samples than "
                    "the one in its record");
    }
}

}  // namespace modhost::validate
