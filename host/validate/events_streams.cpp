// Check events-streams: for each float input, the same samples given as a held value that
// changes by events and as a streaming buffer give the same output. A module that misses an
// event at the first sample of a call, or steps its state once more for an event, gives
// another signal than the same input streaming, though the two are one signal to a host.
#include <algorithm>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

constexpr int32_t kLength = 1024;
constexpr int kRunsPerInput = 6;
// A module may compute a held value once where it computes a streaming one per sample,
// rounding differently; more than this is another signal.
constexpr double kTolerance = 1e-5;

// Where the input changes: on a block's first and last samples, on consecutive samples and
// anywhere, in time order.
std::vector<int32_t> EdgeTimes(int32_t block_size, Random& random) {
    std::vector<int32_t> times;
    const int32_t blocks = kLength / block_size;
    if (blocks > 2) {
        const int32_t block = 1 + random.Below(blocks - 2);
        times.push_back(block * block_size);
        times.push_back((block + 1) * block_size - 1);
    }
    const int32_t run = 1 + random.Below(kLength - 4);
    for (int32_t k = 0; k < 3; ++k) times.push_back(run + k);
    for (int k = 0; k < 3; ++k) times.push_back(1 + random.Below(kLength - 1));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

Signal AsStream(const Signal& held) { return Signal::Stream(held.value); }

}  // namespace

void CheckEventsStreams(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t pin : pins.float_inputs) {
        for (int run = 0; run < kRunsPerInput; ++run) {
            Scenario held = RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 0, kLength,
                                           context.random);
            if (run % 3 == 1) held.split_seed = context.random.Next();
            if (run % 3 == 2) held.block_size = 2 + context.random.Below(127);
            held.floats[pin] = Signal::Held(RandomSignal(InputRange::Steady, context.random).value);
            for (int32_t at : EdgeTimes(held.block_size, context.random)) {
                Change change;
                change.at = at;
                change.pin = pin;
                change.signal = Signal::Held(RandomSignal(InputRange::Steady, context.random).value);
                held.Add(change);
            }
            KeepInsideDeclaredRanges(pins, held, context.random);
            Scenario streamed = held;
            streamed.floats[pin] = AsStream(held.floats[pin]);
            for (Change& change : streamed.changes) change.signal = AsStream(change.signal);
            context.Announce(driver, streamed, pins.Name(pin) + " streaming");
            const Run expected = driver.Play(streamed);
            context.Announce(driver, held, pins.Name(pin) + " held, changed by events");
            RequireSame(pins, expected, driver.Play(held), kTolerance,
                        pins.Name(pin) + " given as held values changed by events gives other samples than the same "
                                         "samples streaming");
        }
    }
}

}  // namespace modhost::validate
