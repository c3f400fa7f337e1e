// Check subnormal-cost: each cost scenario timed as it runs and once more with flush-to-zero
// and denormals-are-zero set by the host. A module whose state sits among subnormal numbers
// in every run costs as much on ordinary inputs as on silence, so `cost` cannot see it; the
// host's flags make those numbers zero and the module many times faster.
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/cost_scenarios.h"

namespace modhost::validate {

void CheckSubnormalCost(CheckContext& context) {
    Driver plain(context.library, CostWatch());
    Watch flushing = CostWatch();
    flushing.flush_subnormals = true;
    Driver flushed(context.library, flushing);
    const ModulePins& pins = plain.Pins();
    for (const std::vector<int16_t>& row : CostRows(pins, context)) {
        const Scenario ordinary = OrdinaryCostScenario(pins, row, context.random);
        std::vector<Variant> scenarios = Variants(pins, ordinary);
        scenarios.insert(scenarios.begin(), Variant{"ordinary inputs", ordinary});
        for (const Variant& variant : scenarios) {
            context.Announce(flushed, variant.scenario, variant.what + ", subnormal numbers flushed by the host");
            const double flushed_ns = NanosecondsPerSample(flushed, variant.scenario, kCostRepeats);
            context.Announce(plain, variant.scenario, variant.what + ", the host's usual floating-point state");
            const CostComparison comparison = CompareCost(flushed, variant.scenario, flushed_ns, plain, variant.scenario);
            context.reporter.Cost(variant.what + ", subnormal numbers flushed: " + variant.scenario.Describe(pins),
                                  comparison.usual);
            context.reporter.Cost(variant.what + ": " + variant.scenario.Describe(pins), comparison.cost);
            if (comparison.TooCostly()) {
                std::ostringstream text;
                text << "with " << variant.what << " the module costs " << comparison.cost << " ns per sample, "
                     << comparison.Ratio() << " times the " << comparison.usual
                     << " ns it costs with flush-to-zero and denormals-are-zero set by the host (more than "
                     << kMaxCostRatio << " times): its state sinks into subnormal numbers";
                throw CheckFailure(text.str());
            }
        }
    }
}

}  // namespace modhost::validate
