// Check status-stamps: a status's time stamp is the sample where its output's samples change,
// neither earlier nor later. A module connected after this one reads a static input once, at
// the stamp: a stamp one sample late hands it the sample before the change for good.
#include "host/validate/checks.h"

namespace modhost::validate {

void CheckStatusStamps(CheckContext& context) {
    Watch watch;
    watch.exact_stamps = true;
    Driver driver(context.library, watch);
    const ModulePins& pins = driver.Pins();
    int run = 0;
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, 2 * kMinimumRuns, context.random)) {
        // Inputs that hold a value and change to another, so that outputs hold and change too.
        Scenario scenario = RandomScenario(pins, row, InputRange::Steady, 8, 2048, context.random);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        if (run % 3 == 1) scenario.split_seed = context.random.Next();
        if (run % 4 == 3) scenario.block_size = 1 + context.random.Below(256);
        scenario.honour_sleep = run % 2 == 1;
        ++run;
        context.Announce(driver, scenario);
        RequireNoFault(driver.Play(scenario).status_fault);
    }
}

}  // namespace modhost::validate
