// The cost checks' scenarios and their timing.
#include "host/validate/cost_scenarios.h"

#include <algorithm>
#include <limits>

namespace modhost::validate {

namespace {

// Indexed by level - 1, so level 1 measures at most 6 rows and level 3 at most 24.
const size_t kCostRows[] = {6, 12, 24};
// Without this floor, a very cheap module could break the ratio by a fraction of a nanosecond.
constexpr double kMinExtraNanoseconds = 2.0;
constexpr int kConfirmRepeats = 7;
// The input changes here, early enough for a decaying state to reach subnormal numbers.
constexpr int32_t kChangeAt = kCostLength / 8;

}  // namespace

// Drivers passed to NanosecondsPerSample need this watch, because the division there counts only
// the samples from kTimedFrom on.
Watch CostWatch() {
    Watch watch;
    watch.timed_from = kTimedFrom;
    return watch;
}

std::vector<std::vector<int16_t>> CostRows(const ModulePins& pins, CheckContext& context) {
    std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    // Rows past the limit are dropped, so at a low level some choices may go unmeasured.
    if (rows.size() > kCostRows[context.level - 1]) rows.resize(kCostRows[context.level - 1]);
    return rows;
}

Scenario OrdinaryCostScenario(const ModulePins& pins, const std::vector<int16_t>& row, Random& random) {
    Scenario ordinary = RandomScenario(pins, row, InputRange::Moderate, 0, kCostLength, random);
    for (int32_t pin : pins.float_inputs) ordinary.floats[pin] = Signal::Noise(0.5f, random.Next());
    // Must follow the noise assignment, which ignores the ranges the pins declare.
    KeepInsideDeclaredRanges(pins, ordinary, random);
    return ordinary;
}

// Each variant changes one float input and leaves the others on their ordinary noise; a module
// without float inputs gets no variants.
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

// Takes the fastest play, since interruptions by the system only add time; zero repeats would give
// infinity.
double NanosecondsPerSample(Driver& driver, const Scenario& scenario, int repeats) {
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < repeats; ++k)
        best = std::min(best, driver.Play(scenario).process_seconds * 1e9 / (scenario.length - kTimedFrom));
    return best;
}

// Both conditions must hold: at 1 ns usual, a cost of 2.9 ns passes whatever the ratio, being only
// 1.9 ns more.
bool CostComparison::TooCostly() const { return cost > kMaxCostRatio * usual && cost - usual > kMinExtraNanoseconds; }

CostComparison CompareCost(Driver& usual_driver, const Scenario& usual, double usual_ns, Driver& driver,
                           const Scenario& scenario) {
    CostComparison comparison{usual_ns, NanosecondsPerSample(driver, scenario, kCostRepeats)};
    if (!comparison.TooCostly()) return comparison;
    // Alternating the two scenarios lets a slow spell of the machine touch both. Each minimum can
    // only fall, and the lowered usual cost goes back to the caller with the verdict still open.
    for (int k = 0; k < kConfirmRepeats; ++k) {
        comparison.usual = std::min(comparison.usual, NanosecondsPerSample(usual_driver, usual, 1));
        comparison.cost = std::min(comparison.cost, NanosecondsPerSample(driver, scenario, 1));
    }
    return comparison;
}

}  // namespace modhost::validate
