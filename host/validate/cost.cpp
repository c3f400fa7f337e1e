// Check cost: what each scenario costs the audio thread, in nanoseconds per sample of the
// module's own process calls once the scenario has settled, and no input of the checks
// (silence after a signal, where a decaying state sinks into subnormal numbers, or a
// boundary value) costing more than kMaxCostRatio times the ordinary input's cost.
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/cost_scenarios.h"

namespace modhost::validate {

void CheckCost(CheckContext& context) {
    Driver driver(context.library, CostWatch());
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : CostRows(pins, context)) {
        const Scenario ordinary = OrdinaryCostScenario(pins, row, context.random);
        context.Announce(driver, ordinary, "ordinary inputs");
        double usual = NanosecondsPerSample(driver, ordinary, kCostRepeats);
        context.reporter.Cost("ordinary inputs: " + ordinary.Describe(pins), usual);
        for (const Variant& variant : Variants(pins, ordinary)) {
            context.Announce(driver, variant.scenario, variant.what);
            const CostComparison comparison = CompareCost(driver, ordinary, usual, driver, variant.scenario);
            usual = comparison.usual;
            context.reporter.Cost(variant.what + ": " + variant.scenario.Describe(pins), comparison.cost);
            if (comparison.TooCostly()) {
                std::ostringstream text;
                text << "with " << variant.what << " the module costs " << comparison.cost << " ns per sample, "
                     << comparison.Ratio() << " times the " << usual << " ns of ordinary inputs (more than "
                     << kMaxCostRatio << " times)";
                throw CheckFailure(text.str());
            }
        }
    }
}

}  // namespace modhost::validate
