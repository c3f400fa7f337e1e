// Check realtime-safety: nothing inside a process or event call allocates, frees, locks or
// blocks in a system call, since the host makes those calls on its audio thread.
#include "host/validate/audio_thread_watch.h"
#include "host/validate/checks.h"

namespace modhost::validate {

void CheckRealtimeSafety(CheckContext& context) {
    // The real-time sanitizer's build stops at such a call in every check by itself.
    if (modhost_watch_sees_calls() == 0) return;
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    int run = 0;
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        Scenario scenario = RandomScenario(pins, row, run % 2 == 0 ? InputRange::Moderate : InputRange::Steady, 6,
                                           2048, context.random);
        if (run % 3 == 1) scenario.split_seed = context.random.Next();
        scenario.honour_sleep = run % 4 == 3;
        ++run;
        context.Announce(driver, scenario);
        RequireNoFault(driver.Play(scenario).realtime_fault);
    }
}

}  // namespace modhost::validate
