// Scenario building and run judging shared by the checks.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/choices.h"

namespace modhost::validate {

namespace {

// Bounds the covering rows only; ChoiceRows may still repeat rows beyond it if a larger minimum is
// asked for.
constexpr size_t kMaxChoiceRows = 400;

float RandomValue(float magnitude, Random& random) { return magnitude * UnitNoise(random.Next(), 0); }

// A value inside `range`, held or streaming as `like` is.
Signal Inside(const VoltRange& range, const Signal& like, Random& random) {
    // The half step keeps the draw strictly between 0 and 1: draw 0 gives about 0.0000076 and draw
    // 65535 about 0.9999924. In a range of -0.5 to 0.5, draw 0 therefore lands just above -0.5.
    const double unit = (static_cast<double>(random.Below(1 << 16)) + 0.5) / (1 << 16);
    const float value = static_cast<float>(range.low + (range.high - range.low) * unit);
    return like.Streaming() ? Signal::Stream(value) : Signal::Held(value);
}

}  // namespace

std::optional<VoltRange> SampleRange(const ModulePins& pins, int32_t pin) {
    std::optional<VoltRange> range = FactsOf(pins.pins[pin]).range;
    // Volts become samples by dividing by 10, so a declared -5 V to +5 V reads -0.5 to 0.5.
    if (range) *range = VoltRange{range->low / 10.0, range->high / 10.0};
    return range;
}

// Replaces both the starting signal and every later change of a pin with a declared range, each by
// its own constant value. It has to run after the scenario's floats and changes are set, since
// whatever is added later is not drawn from the range.
void KeepInsideDeclaredRanges(const ModulePins& pins, Scenario& scenario, Random& random) {
    for (int32_t pin : pins.float_inputs) {
        const std::optional<VoltRange> range = SampleRange(pins, pin);
        if (!range) continue;
        scenario.floats[pin] = Inside(*range, scenario.floats[pin], random);
        for (Change& change : scenario.changes)
            if (change.pin == pin) change.signal = Inside(*range, change.signal, random);
    }
}

void RequireSame(const ModulePins& pins, const Run& expected, const Run& actual, double tolerance,
                 const std::string& what) {
    if (std::optional<std::string> difference = Difference(pins, expected, actual, tolerance))
        throw CheckFailure(what + ": " + *difference);
}

// The usual run is only the yardstick: if it is not finite itself, the changed run is still
// played, but its samples are not judged. Each scenario is announced just before it is played, so
// a crash is reported with the right one.
void RequireAsFinite(CheckContext& context, Driver& driver, const Scenario& usual, const Scenario& changed,
                     const std::string& what) {
    context.Announce(driver, usual, "the usual settings");
    const bool usual_finite = AllFinite(driver.Play(usual));
    context.Announce(driver, changed, what);
    const Run run = driver.Play(changed);
    if (usual_finite) RequireFiniteOutput(driver.Pins(), run, what + ", where the usual settings give finite samples");
}

void CheckContext::Announce(const Driver& driver, const Scenario& scenario, const std::string& what) const {
    const std::string label = scenario.Describe(driver.Pins());
    reporter.Scenario(what.empty() ? label : what + ": " + label);
}

std::vector<std::vector<int16_t>> ChoiceRows(const ModulePins& pins, int strength, size_t minimum, Random& random) {
    std::vector<int32_t> sizes;
    for (int32_t pin : pins.enum_inputs) sizes.push_back(static_cast<int32_t>(pins.pins[pin].choices.size()));
    std::vector<std::vector<int16_t>> rows = CoveringRows(sizes, strength, kMaxChoiceRows, random);
    // Copies rows from the front in turn: 5 rows and a minimum of 12 give rows 0 to 4, 0 to 4
    // again, then 0 and 1. The copies share only the choices; callers draw fresh signals for each.
    for (size_t k = 0; rows.size() < minimum; ++k) rows.push_back(rows[k]);
    return rows;
}

Signal RandomSignal(InputRange range, Random& random) {
    static const float kModerate[] = {0.05f, 0.2f, 0.5f, 1.0f};
    static const float kWide[] = {1e-3f, 0.1f, 0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 10.0f};
    const float magnitude = range == InputRange::Wide ? random.Pick(kWide) : random.Pick(kModerate);
    // A steady range draws from the first two cases only, which leaves out noise, the one kind
    // here that varies from sample to sample.
    switch (range == InputRange::Steady ? random.Below(2) : random.Below(3)) {
        case 0: return Signal::Held(RandomValue(magnitude, random));
        case 1: return Signal::Stream(RandomValue(magnitude, random));
        default: return Signal::Noise(magnitude, random.Next());
    }
}

Scenario RandomScenario(const ModulePins& pins, const std::vector<int16_t>& row, InputRange range, int changes,
                        int32_t length, Random& random) {
    Scenario scenario = Scenario::Defaults(pins);
    scenario.length = length;
    // `row` must hold one choice for each enum input, in the order of `pins.enum_inputs`.
    for (size_t k = 0; k < pins.enum_inputs.size(); ++k) scenario.choices[pins.enum_inputs[k]] = row[k];
    // About one float input in three keeps its default signal, so defaults are met alongside
    // random signals.
    for (int32_t pin : pins.float_inputs)
        if (!random.OneIn(3)) scenario.floats[pin] = RandomSignal(range, random);
    const size_t inputs = pins.float_inputs.size() + pins.enum_inputs.size();
    for (int c = 0; c < changes && inputs > 0; ++c) {
        Change change;
        change.at = random.Below(scenario.length);
        // One draw spans the float inputs and then the enum inputs: with 3 floats and 2 enums, 0
        // to 2 pick a float and 4 picks the second enum. The loop condition keeps it from drawing
        // out of zero inputs.
        const size_t which = static_cast<size_t>(random.Below(static_cast<int32_t>(inputs)));
        if (which < pins.float_inputs.size()) {
            change.pin = pins.float_inputs[which];
            change.signal = RandomSignal(range, random);
        } else {
            change.pin = pins.enum_inputs[which - pins.float_inputs.size()];
            change.choice = static_cast<int16_t>(random.Below(static_cast<int32_t>(pins.pins[change.pin].choices.size())));
        }
        scenario.changes.push_back(change);
    }
    // Changes are drawn at random samples and put in time order here. The stable sort leaves
    // changes at the same sample in the order they were drawn, so a seed gives the same scenario
    // again.
    std::stable_sort(scenario.changes.begin(), scenario.changes.end(),
                     [](const Change& a, const Change& b) { return a.at < b.at; });
    return scenario;
}

bool AllFinite(const Run& run) {
    for (const std::vector<float>& samples : run.outputs)
        for (float sample : samples)
            if (!std::isfinite(sample)) return false;
    return true;
}

void RequireFiniteOutput(const ModulePins& pins, const Run& run, const std::string& what) {
    for (size_t output = 0; output < run.outputs.size(); ++output) {
        const std::vector<float>& samples = run.outputs[output];
        for (size_t k = 0; k < samples.size(); ++k) {
            // Stops at the first bad sample of the first output that has one. Outputs are matched
            // to pin names by position in `pins.float_outputs`.
            if (std::isfinite(samples[k])) continue;
            std::ostringstream text;
            text << (what.empty() ? "" : what + ": ") << "output " << pins.Name(pins.float_outputs[output])
                 << " is " << FloatText(samples[k]) << " at sample " << k << " although every input is finite";
            throw CheckFailure(text.str());
        }
    }
}

void RequireNoFault(const std::string& fault) {
    if (!fault.empty()) throw CheckFailure(fault);
}

std::optional<std::string> Difference(const ModulePins& pins, const Run& expected, const Run& actual,
                                      double tolerance) {
    for (size_t output = 0; output < expected.outputs.size(); ++output) {
        const std::vector<float>& want = expected.outputs[output];
        const std::vector<float>& got = actual.outputs[output];
        for (size_t k = 0; k < want.size() && k < got.size(); ++k) {
            const double a = want[k];
            const double b = got[k];
            if (std::isnan(a) && std::isnan(b)) continue;
            // Also lets equal infinities agree, whose difference would be NaN and fail the test
            // below.
            if (a == b) continue;
            // With a tolerance of 0.001, values near 5 may differ by about 0.005, while values
            // below 1 may differ by 0.001 however small they are.
            const double allowed = tolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
            // The finite tests are needed: with one infinite value, both the difference and the
            // allowance would be infinite and the comparison would pass.
            if (std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= allowed) continue;
            std::ostringstream text;
            text << "output " << pins.Name(pins.float_outputs[output]) << " sample " << k << " is "
                 << FloatText(got[k]) << " instead of " << FloatText(want[k]);
            return text.str();
        }
    }
    return std::nullopt;
}

}  // namespace modhost::validate
