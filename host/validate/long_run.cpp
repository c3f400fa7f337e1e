// Checks long-run, boundaries and choices-out-of-list: faults that show only late in a run,
// only at one exact input value, or only with a choice a patch of another version carries.
#include <algorithm>
#include <cfloat>
#include <climits>

#include "host/names.h"
#include "host/validate/checks.h"
#include "host/validate/output_levels.h"

namespace modhost::validate {

namespace {

// Also turns the sweep periods from seconds into samples, so the runs must be played at this rate
// for those periods to hold.
constexpr float kLongRunRate = 48000.0f;
// Seconds of each long run and how many runs, by level.
const int kLongRunSeconds[] = {10, 30, 60};
// Indexed by level - 1, like the seconds above, so the level must be 1 to 3. Level 3 plays 12 runs
// of 60 s, each 2,880,000 samples.
const int kLongRuns[] = {3, 6, 12};
// The slowest and fastest sweep of an input, in seconds per period.
constexpr double kSlowestSweep = 20.0;
// The draw goes from here up to just under the slowest sweep.
constexpr double kFastestSweep = 0.5;
constexpr int32_t kBoundaryLength = 512;

// Exact values where formulas meet their poles and edges, in samples (1.0 is 10 V).
const float kBoundaries[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, FLT_MIN, -FLT_MIN};

// Slow movement across what the input admits: its declared range, else +/-10 V; or a value
// held there.
Signal SlowSignal(const ModulePins& pins, int32_t pin, Random& random) {
    // A declared range replaces the default of -1 to 1. One input in four on average is held and
    // the rest sweep, so most runs mix still and moving inputs.
    const std::optional<VoltRange> range = SampleRange(pins, pin);
    const double low = range ? range->low : -1.0;
    const double high = range ? range->high : 1.0;
    if (random.OneIn(4)) {
        // A fraction from 0 to just below 1 in steps of 1/65536. Between -1 and 1, a fraction of
        // 0.25 holds the input at -0.5.
        const double unit = static_cast<double>(random.Below(1 << 16)) / (1 << 16);
        return Signal::Held(static_cast<float>(low + (high - low) * unit));
    }
    // A draw of 500 gives 0.5 + 19.5 * 0.5 = 10.25 s, or 492,000 samples per period.
    const double seconds = kFastestSweep + (kSlowestSweep - kFastestSweep) * random.Below(1000) / 1000.0;
    // The sweep is given as a centre and a half-width: limits of 0 and 0.5 become 0.25 and 0.25.
    return Signal::Sweep(static_cast<float>((low + high) / 2), static_cast<float>((high - low) / 2),
                         static_cast<uint32_t>(seconds * kLongRunRate), random.Next());
}

// The range's ends as the floats the host writes: an end that is no exact float (0.8, say)
// is admitted as the float nearest it.
bool Admits(const ModulePins& pins, int32_t pin, float value) {
    const std::optional<VoltRange> range = SampleRange(pins, pin);
    return !range || (value >= static_cast<float>(range->low) && value <= static_cast<float>(range->high));
}

}  // namespace

void CheckLongRun(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const int level = context.level - 1;
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    for (int run = 0; run < kLongRuns[level]; ++run) {
        const std::vector<int16_t>& row = rows[(static_cast<size_t>(run) * 7 + context.random.Below(7)) % rows.size()];
        Scenario scenario = Scenario::Defaults(pins);
        scenario.sample_rate = kLongRunRate;
        scenario.block_size = 256;
        scenario.length = kLongRunSeconds[level] * static_cast<int32_t>(kLongRunRate);
        for (size_t k = 0; k < pins.enum_inputs.size(); ++k) scenario.choices[pins.enum_inputs[k]] = row[k];
        for (int32_t pin : pins.float_inputs) scenario.floats[pin] = SlowSignal(pins, pin, context.random);
        context.Announce(driver, scenario);
        const Run played = driver.Play(scenario);
        RequireFiniteOutput(pins, played, "after " + std::to_string(kLongRunSeconds[level]) + " s of slowly moving inputs");
        if (context.level < 2) continue;
        // Every sweep has passed its whole period by then: a level past it later has built up.
        LevelWatch levels(pins, static_cast<int64_t>(kSlowestSweep * kLongRunRate), kLongRunRate);
        for (size_t output = 0; output < played.outputs.size(); ++output)
            levels.See(output, played.outputs[output].data(), scenario.length, 0);
    }
}

void CheckBoundaries(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 2, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t pin : pins.float_inputs) {
        // Built anew for each pin, because the ends of its own range are added to the common
        // values.
        std::vector<float> values(std::begin(kBoundaries), std::end(kBoundaries));
        if (const std::optional<VoltRange> range = SampleRange(pins, pin)) {
            values.push_back(static_cast<float>(range->low));
            values.push_back(static_cast<float>(range->high));
        }
        for (float value : values) {
            // A pin with a range of 0 to 1 skips -0.5, -1 and -FLT_MIN: the module need not stay
            // finite outside what it declares.
            if (!Admits(pins, pin, value)) continue;
            for (bool streaming : {false, true}) {
                Scenario scenario = RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 1,
                                                   kBoundaryLength, context.random);
                KeepInsideDeclaredRanges(pins, scenario, context.random);
                // Without this, a random change on the tested pin could replace the exact value
                // during the run.
                scenario.changes.erase(
                    std::remove_if(scenario.changes.begin(), scenario.changes.end(),
                                   [pin](const Change& change) { return change.pin == pin; }),
                    scenario.changes.end());
                scenario.floats[pin] = streaming ? Signal::Stream(value) : Signal::Held(value);
                // The value arrives once more, as the other kind, after the module has run with it.
                Change change;
                // At sample 256 of 512, so each kind of signal gets half the run.
                change.at = scenario.length / 2;
                change.pin = pin;
                change.signal = streaming ? Signal::Held(value) : Signal::Stream(value);
                scenario.Add(change);
                context.Announce(driver, scenario, pins.Name(pin) + " = " + FloatText(value));
                RequireFiniteOutput(pins, driver.Play(scenario), pins.Name(pin) + " exactly " + FloatText(value));
            }
        }
    }
}

void CheckChoicesOutOfList(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t pin : pins.enum_inputs) {
        const int32_t count = static_cast<int32_t>(pins.pins[pin].choices.size());
        const int32_t outside[] = {-1, count, count + 1, 255, INT16_MAX, INT16_MIN};
        for (int32_t value : outside) {
            if (value > INT16_MAX) continue;
            for (bool as_change : {false, true}) {
                const Scenario usual = RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 2,
                                                      kBoundaryLength, context.random);
                // The run with the pin at `choice`, from the start or as a change.
                const auto with_choice = [&](int16_t choice) {
                    Scenario scenario = usual;
                    if (as_change) {
                        Change change;
                        change.at = usual.length / 3;
                        change.pin = pin;
                        change.choice = choice;
                        scenario.Add(change);
                    } else {
                        scenario.choices[pin] = choice;
                        for (Change& change : scenario.changes)
                            if (change.pin == pin) change.choice = choice;
                    }
                    return scenario;
                };
                // A choice outside the list may stand for any listed one: judged only where
                // every listed choice gives finite samples for these inputs.
                bool listed_finite = true;
                for (int16_t choice = 0; listed_finite && choice < count; ++choice) {
                    const Scenario listed = with_choice(choice);
                    context.Announce(driver, listed, "a listed choice");
                    listed_finite = AllFinite(driver.Play(listed));
                }
                if (!listed_finite) continue;
                const std::string what = pins.Name(pin) + " = " + std::to_string(value) + ", outside its " +
                                         Counted(count, "choice");
                const Scenario changed = with_choice(static_cast<int16_t>(value));
                context.Announce(driver, changed, what);
                RequireFiniteOutput(pins, driver.Play(changed), what + ", where every listed choice gives finite samples");
            }
        }
    }
}

}  // namespace modhost::validate
