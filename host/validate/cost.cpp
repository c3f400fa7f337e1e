// Check cost: what each scenario costs the audio thread, in nanoseconds per sample of the
// module's own process calls once the scenario has settled, and no input of the checks
// (silence after a signal, where a decaying state sinks into subnormal numbers, or a
// boundary value) costing more than kMaxRatio times the ordinary input's cost.
#include <algorithm>
#include <limits>
#include <sstream>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

constexpr double kMaxRatio = 4.0;
// Below this much more per sample, a rise is the clock's noise on a very cheap module.
constexpr double kMinExtraNanoseconds = 2.0;
constexpr int32_t kCostLength = 8192;
constexpr int kRepeats = 3;
constexpr int kConfirmRepeats = 7;
const size_t kCostRows[] = {6, 12, 24};

// The run's second half is timed: by then a changed input has had time to show its cost.
constexpr int32_t kTimedFrom = kCostLength / 2;
// The input changes here, early enough for a decaying state to reach subnormal numbers.
constexpr int32_t kChangeAt = kCostLength / 8;

double NanosecondsPerSample(Driver& driver, const Scenario& scenario, int repeats) {
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < repeats; ++k)
        best = std::min(best, driver.Play(scenario).process_seconds * 1e9 / (scenario.length - kTimedFrom));
    return best;
}

struct Variant {
    std::string what;
    Scenario scenario;
};

// The ordinary scenario with one input changed, early in the run, to what may cost more.
std::vector<Variant> Variants(const ModulePins& pins, const Scenario& ordinary) {
    std::vector<Variant> variants;
    for (int32_t pin : pins.float_inputs) {
        const std::pair<const char*, Signal> changes[] = {
            {"silence (held 0) after a signal", Signal::Held(0.0f)},
            {"streaming zeros after a signal", Signal::Stream(0.0f)},
            {"held at +1.0 (10 V)", Signal::Held(1.0f)},
            {"held at -1.0 (-10 V)", Signal::Held(-1.0f)},
        };
        for (const auto& [what, signal] : changes) {
            Variant variant{pins.Name(pin) + " " + what, ordinary};
            Change change;
            change.at = kChangeAt;
            change.pin = pin;
            change.signal = signal;
            variant.scenario.Add(change);
            variants.push_back(std::move(variant));
        }
    }
    return variants;
}

}  // namespace

void CheckCost(CheckContext& context) {
    Watch watch;
    watch.timed_from = kTimedFrom;
    Driver driver(context.library, watch);
    const ModulePins& pins = driver.Pins();
    std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    if (rows.size() > kCostRows[context.level - 1]) rows.resize(kCostRows[context.level - 1]);
    for (const std::vector<int16_t>& row : rows) {
        Scenario ordinary = RandomScenario(pins, row, InputRange::Moderate, 0, kCostLength, context.random);
        for (int32_t pin : pins.float_inputs) ordinary.floats[pin] = Signal::Noise(0.5f, context.random.Next());
        KeepInsideDeclaredRanges(pins, ordinary, context.random);
        context.Announce(driver, ordinary, "ordinary inputs");
        double usual = NanosecondsPerSample(driver, ordinary, kRepeats);
        context.reporter.Cost("ordinary inputs: " + ordinary.Describe(pins), usual);
        for (const Variant& variant : Variants(pins, ordinary)) {
            context.Announce(driver, variant.scenario, variant.what);
            double cost = NanosecondsPerSample(driver, variant.scenario, kRepeats);
            if (cost > kMaxRatio * usual && cost - usual > kMinExtraNanoseconds) {
                // A busy machine may have stalled one measurement: both again, interleaved.
                for (int k = 0; k < kConfirmRepeats; ++k) {
                    usual = std::min(usual, NanosecondsPerSample(driver, ordinary, 1));
                    cost = std::min(cost, NanosecondsPerSample(driver, variant.scenario, 1));
                }
            }
            context.reporter.Cost(variant.what + ": " + variant.scenario.Describe(pins), cost);
            if (cost > kMaxRatio * usual && cost - usual > kMinExtraNanoseconds) {
                std::ostringstream text;
                text << "with " << variant.what << " the module costs " << cost << " ns per sample, "
                     << cost / usual << " times the " << usual << " ns of ordinary inputs (more than " << kMaxRatio
                     << " times)";
                throw CheckFailure(text.str());
            }
        }
    }
}

}  // namespace modhost::validate
