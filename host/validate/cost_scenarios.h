// The scenarios the cost checks time: an ordinary run for each row of choices and the same
// run with one input changed to what may cost more; and timing them.
#pragma once

#include <string>
#include <vector>

#include "host/validate/checks.h"

namespace modhost::validate {

constexpr int32_t kCostLength = 8192;
// The run's second half is timed: by then a changed input has had time to show its cost.
constexpr int32_t kTimedFrom = kCostLength / 2;

// A driver's watch that times the second half of each run.
Watch CostWatch();
// The rows of choices timed at the context's level.
std::vector<std::vector<int16_t>> CostRows(const ModulePins& pins, CheckContext& context);
// Noise on every float input, inside declared ranges.
Scenario OrdinaryCostScenario(const ModulePins& pins, const std::vector<int16_t>& row, Random& random);

struct Variant {
    std::string what;
    Scenario scenario;
};

// The ordinary scenario with one input changed, early in the run, to what may cost more.
std::vector<Variant> Variants(const ModulePins& pins, const Scenario& ordinary);

// Runs timed for each figure, the best of them counting.
constexpr int kCostRepeats = 3;
// The best of `repeats` runs, in nanoseconds per timed sample.
double NanosecondsPerSample(Driver& driver, const Scenario& scenario, int repeats);

// A run's cost against the usual one's, in nanoseconds per sample.
struct CostComparison {
    double usual;
    double cost;
    // More than 4 times the usual, and more than 2 ns per sample more (below that, a rise
    // is the clock's noise on a very cheap module).
    bool TooCostly() const;
    double Ratio() const { return cost / usual; }
};
constexpr double kMaxCostRatio = 4.0;

// Times `scenario` on `driver` against `usual_ns`, what `usual` costs on `usual_driver`; a
// rise past the limit is measured again, both interleaved, before it counts (a busy
// machine may have stalled one measurement). The usual cost comes back as the best seen.
CostComparison CompareCost(Driver& usual_driver, const Scenario& usual, double usual_ns, Driver& driver,
                           const Scenario& scenario);

}  // namespace modhost::validate
