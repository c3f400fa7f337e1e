// Check rate-changes: an object reopened at a second and then a third valid sample rate
// gives a fresh object's samples at each, so no state of an earlier rate (a coefficient, a
// table built once) outlives the change.
#include <string>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

const float kRates[] = {8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f,
                        192000.0f};
constexpr int32_t kRunLength = 1024;
const char* const kOrdinals[] = {"first", "second", "third"};

// Three rates, each other than the one before it.
std::vector<float> RateSequence(Random& random) {
    std::vector<float> rates = {random.Pick(kRates)};
    while (rates.size() < 3) {
        const float rate = random.Pick(kRates);
        if (rate != rates.back()) rates.push_back(rate);
    }
    return rates;
}

}  // namespace

void CheckRateChanges(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 1, kMinimumRuns / 2, context.random)) {
        Scenario scenario = RandomScenario(pins, row, InputRange::Moderate, 3, kRunLength, context.random);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        const std::vector<float> rates = RateSequence(context.random);
        Driver object(context.library);
        scenario.sample_rate = rates[0];
        context.Announce(object, scenario, "a fresh object at the first rate");
        const Run first = object.Play(scenario);
        // A module may carry a state across opens by design (a random sequence that goes on):
        // then what an open keeps cannot be told from what a rate change keeps.
        context.Announce(object, scenario, "the object reopened at the same rate");
        if (Difference(pins, first, object.Play(scenario), 0.0)) continue;
        for (size_t k = 1; k < rates.size(); ++k) {
            scenario.sample_rate = rates[k];
            Driver fresh(context.library);
            context.Announce(fresh, scenario, std::string("a fresh object at the ") + kOrdinals[k] + " rate");
            const Run expected = fresh.Play(scenario);
            std::string history;
            for (size_t r = 0; r < k; ++r) history += FloatText(rates[r]) + " Hz, then ";
            context.Announce(object, scenario, "the object opened at " + history + "reopened");
            RequireSame(pins, expected, object.Play(scenario), 0.0,
                        "opened at " + history + "reopened at " + FloatText(rates[k]) +
                            " Hz, the object gives other samples than a fresh one there");
        }
    }
}

}  // namespace modhost::validate
