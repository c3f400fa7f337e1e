// What every check of `modhost validate` shares: its context, the checks themselves, and
// the ways of building scenarios and judging runs that several checks use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/module_facts.h"
#include "host/validate/isolation.h"
#include "host/validate/scenario.h"
#include "host/validate/signal.h"

namespace modhost::validate {

struct CheckContext {
    std::shared_ptr<ModuleLibrary> library;
    Random random;
    const Reporter& reporter;
    int level = 1;  // 1 to 3: how long and how widely the check looks
    int pass = 0;   // which of the level's passes, each with its own seed, runs

    // Announces the scenario, so that a crash in it is reported with it.
    void Announce(const Driver& driver, const Scenario& scenario, const std::string& what = "") const;
};

void CheckEntryPoints(CheckContext& context);
void CheckPinDescriptions(CheckContext& context);
void CheckEnumChoices(CheckContext& context);
void CheckSpecialInputs(CheckContext& context);
void CheckFiniteOutput(CheckContext& context);
void CheckSampleRates(CheckContext& context);
void CheckBlockSizes(CheckContext& context);
void CheckGuardPages(CheckContext& context);
void CheckCanary(CheckContext& context);
void CheckHostCalls(CheckContext& context);
void CheckSleep(CheckContext& context);
void CheckDeterminism(CheckContext& context);
void CheckBlockSplit(CheckContext& context);
void CheckClockWrap(CheckContext& context);
void CheckStatusHonesty(CheckContext& context);
void CheckRoutineChanges(CheckContext& context);
void CheckLongRun(CheckContext& context);
void CheckBoundaries(CheckContext& context);
void CheckReset(CheckContext& context);
void CheckDescriptions(CheckContext& context);
void CheckChoicesOutOfList(CheckContext& context);
void CheckLeaks(CheckContext& context);
void CheckRealtimeSafety(CheckContext& context);
void CheckCost(CheckContext& context);
void CheckPinNames(CheckContext& context);
void CheckRateChanges(CheckContext& context);
void CheckFpState(CheckContext& context);
void CheckSmallStack(CheckContext& context);
void CheckThreads(CheckContext& context);
void CheckLocale(CheckContext& context);
void CheckStatusStamps(CheckContext& context);
void CheckEventsStreams(CheckContext& context);
void CheckErrorPathLeaks(CheckContext& context);
void CheckLongLife(CheckContext& context);
void CheckSubnormalCost(CheckContext& context);

// How wide the random inputs of a scenario range.
enum class InputRange {
    Moderate,  // within +/-1 (10 V), the range a patch normally holds
    Wide,      // within +/-10 (100 V), far beyond any patch
    Steady,    // within +/-1, and never changing from sample to sample
};

// Runs a check makes over rows of choices, at the least.
constexpr size_t kMinimumRuns = 24;

// Rows of choices for the module's enum inputs (see CoveringRows), in ModulePins order;
// repeated in turn up to `minimum` rows, so that a module with few choices still gets as
// many runs.
std::vector<std::vector<int16_t>> ChoiceRows(const ModulePins& pins, int strength, size_t minimum, Random& random);
// A scenario of `length` samples with the row's choices, random inputs of the range and
// `changes` random changes at random samples.
Scenario RandomScenario(const ModulePins& pins, const std::vector<int16_t>& row, InputRange range, int changes,
                        int32_t length, Random& random);
// A random signal for a float input.
Signal RandomSignal(InputRange range, Random& random);

// The declared range of a float input, in samples (1.0 is 10 V); none for a pin without one.
std::optional<VoltRange> SampleRange(const ModulePins& pins, int32_t pin);
// A pin that declares a range (a control that spans -5 V to +5 V, say) promises finite
// outputs only inside it: its signals and changes are drawn from the range.
void KeepInsideDeclaredRanges(const ModulePins& pins, Scenario& scenario, Random& random);

bool AllFinite(const Run& run);
// Fails when an output holds a sample that is not a finite number.
void RequireFiniteOutput(const ModulePins& pins, const Run& run, const std::string& what = "");
// Fails with the first fault the host saw, if any.
void RequireNoFault(const std::string& fault);
// Fails with `what` and the difference when two runs of the same input differ beyond `tolerance`.
void RequireSame(const ModulePins& pins, const Run& expected, const Run& actual, double tolerance,
                 const std::string& what);
// Plays `usual` and then `changed`; when the usual run is finite, the changed one must be too.
void RequireAsFinite(CheckContext& context, Driver& driver, const Scenario& usual, const Scenario& changed,
                     const std::string& what);
// Where two runs of the same input differ beyond `tolerance` (relative to the larger value,
// and absolute below 1); NaN matches NaN. Nothing when they agree.
std::optional<std::string> Difference(const ModulePins& pins, const Run& expected, const Run& actual,
                                      double tolerance);

}  // namespace modhost::validate
