// Checks enum-choices, special-inputs and finite-output: what the module makes of every
// choice, of special float values, and of finite inputs of any size its pins admit.
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "host/module_facts.h"
#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

constexpr int32_t kLength = 1024;

struct Special {
    float value;
    const char* name;
};

const Special kSpecials[] = {
    {0.0f, "0"},
    {-0.0f, "-0"},
    {std::numeric_limits<float>::denorm_min(), "the smallest subnormal"},
    {-FLT_MIN / 2.0f, "a negative subnormal"},
    {std::numeric_limits<float>::infinity(), "+inf"},
    {-std::numeric_limits<float>::infinity(), "-inf"},
    {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    {1e30f, "1e30"},
    {-1e30f, "-1e30"},
    {FLT_MAX, "the largest float"},
    {-FLT_MAX, "the most negative float"},
};

// Finite values at the edges of the float range, for one input at a time.
const float kExtremes[] = {0.0f, std::numeric_limits<float>::denorm_min(), -FLT_MIN / 2.0f,
                           1e30f, -1e30f, FLT_MAX, -FLT_MAX};

// A finite value at an edge of what the pin admits: its declared range, or the float range.
float Extreme(const ModulePins& pins, int32_t pin, Random& random) {
    if (const std::optional<VoltRange> range = SampleRange(pins, pin))
        return static_cast<float>(random.OneIn(2) ? range->low : range->high);
    return random.Pick(kExtremes);
}

}  // namespace

void CheckEnumChoices(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        const Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 2, kLength, context.random);
        context.Announce(driver, scenario);
        driver.Play(scenario);
    }
}

void CheckSpecialInputs(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 2, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t pin : pins.float_inputs) {
        for (const Special& special : kSpecials) {
            for (bool streaming : {false, true}) {
                const std::vector<int16_t>& row = rows[next_row++ % rows.size()];
                Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 0, kLength / 2, context.random);
                scenario.floats[pin] = streaming ? Signal::Mixed(special.value, 1.0f, context.random.Next())
                                                 : Signal::Held(special.value);
                // The value arrives once more as a change, after the module has run with it.
                Change change;
                change.at = scenario.length / 2 + context.random.Below(scenario.length / 4);
                change.pin = pin;
                change.signal = streaming ? Signal::Held(special.value) : Signal::Stream(special.value);
                scenario.changes.push_back(change);
                context.Announce(driver, scenario, pins.Name(pin) + " = " + special.name);
                driver.Play(scenario);
            }
        }
    }
}

void CheckFiniteOutput(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 3, kMinimumRuns, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Wide, 3, kLength, context.random);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        context.Announce(driver, scenario);
        RequireFiniteOutput(pins, driver.Play(scenario));
        if (pins.float_inputs.empty()) continue;
        // One input at an edge of what it admits, the others of ordinary size.
        scenario = RandomScenario(pins, row, InputRange::Moderate, 1, kLength, context.random);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        const int32_t pin = pins.float_inputs[context.random.Below(static_cast<int32_t>(pins.float_inputs.size()))];
        const float extreme = Extreme(pins, pin, context.random);
        const bool ranged = SampleRange(pins, pin).has_value();
        scenario.floats[pin] = context.random.OneIn(2) ? Signal::Held(extreme)
                               : ranged                ? Signal::Stream(extreme)
                                                       : Signal::Mixed(extreme, 1.0f, context.random.Next());
        context.Announce(driver, scenario);
        RequireFiniteOutput(pins, driver.Play(scenario));
    }
}

}  // namespace modhost::validate
