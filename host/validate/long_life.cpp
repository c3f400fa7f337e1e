// Check long-life (level 3): an object run past 2^31 samples, in large blocks with its inputs
// held, keeps finite outputs within their limits and the levels of its first seconds. A
// sample counter of 32 bits overflows there, after 12 hours at 48 kHz, and only a host that
// runs for days meets it.
#include <cstdint>

#include "host/validate/checks.h"
#include "host/validate/output_levels.h"

namespace modhost::validate {

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 4096;
constexpr int64_t kLength = (int64_t{1} << 31) + (int64_t{1} << 22);
// The levels of about the first 20 s are those the rest is held to.
constexpr int64_t kEarly = int64_t{1} << 20;
// Every input's status is sent again this often, so that events meet every range of the clock.
constexpr int64_t kEventsEvery = int64_t{1} << 27;
// Work is reported in steps of this many samples.
constexpr int64_t kStep = int64_t{1} << 24;
constexpr int kRuns = 2;

void SendInputStatuses(Instance& instance, const ModulePins& pins) {
    for (size_t pin = 0; pin < pins.pins.size(); ++pin)
        if (pins.pins[pin].direction == DR_IN) instance.SendStatus(static_cast<int32_t>(pin), PS_CHANGED_ONCE);
}

void LiveLong(CheckContext& context, const ModulePins& pins, const Scenario& scenario) {
    Instance instance(context.library);
    instance.SetLogging(false);
    instance.SetSampleRate(kRate);
    instance.SetBlockSize(kBlock);
    instance.Open();
    for (int32_t pin : pins.enum_inputs) instance.SetEnum(pin, scenario.choices[pin]);
    for (int32_t pin : pins.float_inputs) instance.SetValue(pin, scenario.floats[pin].value);
    SendInputStatuses(instance, pins);
    LevelWatch levels(pins, kEarly, kRate);
    for (int64_t done = 0; done < kLength; done += kBlock) {
        if (done % kStep == 0) ReportWork(static_cast<double>(kStep));
        if (done > 0) instance.StartBlock();
        if (done > 0 && done % kEventsEvery == 0) SendInputStatuses(instance, pins);
        if (instance.Sleeping()) {
            // A sleeping module's buffers hold what they held: nothing new to look at.
            instance.Skip(kBlock);
            continue;
        }
        instance.Process(kBlock);
        for (size_t output = 0; output < pins.float_outputs.size(); ++output)
            levels.See(output, instance.Buffer(pins.float_outputs[output]), kBlock, done);
    }
}

}  // namespace

void CheckLongLife(CheckContext& context) {
    // One life is long enough: the level's other passes add nothing but hours.
    if (context.pass > 0) return;
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    for (int run = 0; run < kRuns; ++run) {
        // The defaults first, as a patch starts; then other choices.
        Scenario scenario = Scenario::Defaults(pins);
        if (run > 0) {
            const std::vector<int16_t>& row = rows[context.random.Below(static_cast<int32_t>(rows.size()))];
            for (size_t k = 0; k < pins.enum_inputs.size(); ++k) scenario.choices[pins.enum_inputs[k]] = row[k];
        }
        for (int32_t pin : pins.float_inputs)
            scenario.floats[pin] = Signal::Held(RandomSignal(InputRange::Steady, context.random).value);
        KeepInsideDeclaredRanges(pins, scenario, context.random);
        scenario.sample_rate = kRate;
        scenario.block_size = kBlock;
        context.Announce(driver, scenario, "2^31 samples and more, inputs held (the length shown is not the run's)");
        LiveLong(context, pins, scenario);
    }
}

}  // namespace modhost::validate
