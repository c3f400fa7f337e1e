// Check error-path-leaks: the paths a host takes when something goes wrong free what they
// take, as the ordinary life does: an open at an invalid sample rate, a reopen at a valid
// rate after it, and choices outside their lists. Memory lost only there grows in a host
// that retries a failing patch, or loads older patches, over and over.
#include <limits>

#include "host/names.h"
#include "host/validate/checks.h"
#include "host/validate/heap_growth.h"

namespace modhost::validate {

namespace {

const float kInvalidRates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()};
constexpr float kValidRate = 44100.0f;
constexpr int32_t kLength = 256;

void RequireNoGrowth(const HeapGrowth& growth, const std::string& objects) {
    if (growth.Leaks()) throw CheckFailure("each object " + objects + " leaves " + growth.Describe("such objects"));
}

}  // namespace

void CheckErrorPathLeaks(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    const Scenario scenario = RandomScenario(pins, rows[context.random.Below(static_cast<int32_t>(rows.size()))],
                                             InputRange::Moderate, 2, kLength, context.random);
    for (float rate : kInvalidRates) {
        Scenario invalid = scenario;
        invalid.sample_rate = rate;
        const std::string at = "opened at " + FloatText(rate) + " Hz";
        RequireNoGrowth(HeapGrowthPerCycle([&] {
                            context.Announce(probe, invalid, at + ", run and closed");
                            Driver driver(context.library);
                            driver.Play(invalid);
                        }),
                        at + " and closed");
        Scenario valid = scenario;
        valid.sample_rate = kValidRate;
        RequireNoGrowth(HeapGrowthPerCycle([&] {
                            context.Announce(probe, valid, at + ", then reopened at " + FloatText(kValidRate) + " Hz");
                            Driver driver(context.library);
                            driver.Play(invalid);
                            driver.Play(valid);
                        }),
                        at + ", reopened at " + FloatText(kValidRate) + " Hz and closed");
    }
    // Choices a host should never send, from the start and as changes, one pin at a time.
    for (int32_t pin : pins.enum_inputs) {
        const int32_t count = static_cast<int32_t>(pins.pins[pin].choices.size());
        for (int32_t outside : {-1, count, 255}) {
            Scenario refused = scenario;
            refused.choices[pin] = static_cast<int16_t>(outside);
            Change change;
            change.at = kLength / 2;
            change.pin = pin;
            change.choice = static_cast<int16_t>(count + 1);
            refused.Add(change);
            const std::string given = "given " + pins.Name(pin) + " = " + std::to_string(outside) + ", then " +
                                      std::to_string(count + 1) + ", outside its " + Counted(count, "choice") + ",";
            RequireNoGrowth(HeapGrowthPerCycle([&] {
                                context.Announce(probe, refused, given + " run and closed");
                                Driver driver(context.library);
                                driver.Play(refused);
                            }),
                            given + " run and closed");
        }
    }
}

}  // namespace modhost::validate
