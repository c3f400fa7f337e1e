// Checks sample-rates and block-sizes: the module at every sample rate a host may run, from
// 8 kHz to 192 kHz, and at rates no host should set, recovering at the next valid open; and
// at block sizes from 1 to 4096, odd ones among them, with calls cut anywhere in the block.
// A run that is finite at 44.1 kHz in blocks of 64 must stay finite under every setting.
#include <algorithm>
#include <limits>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

const float kRates[] = {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f,
                        48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
const float kInvalidRates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()};
constexpr float kRecoveryRate = 96000.0f;
const int32_t kBlockSizes[] = {1, 2, 3, 7, 31, 64, 257, 1023, 4096};
constexpr int kRowsPerSetting = 4;

}  // namespace

void CheckSampleRates(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 2, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (float rate : kRates) {
        for (int k = 0; k < kRowsPerSetting; ++k) {
            const Scenario usual =
                RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 2, 2048, context.random);
            Scenario changed = usual;
            changed.sample_rate = rate;
            RequireAsFinite(context, driver, usual, changed, "at " + FloatText(rate) + " Hz");
        }
    }
    for (float rate : kInvalidRates) {
        for (int k = 0; k < kRowsPerSetting; ++k) {
            Scenario scenario =
                RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 2, 1024, context.random);
            Scenario invalid = scenario;
            invalid.sample_rate = rate;
            Driver reopened(context.library);
            RequireAsFinite(context, reopened, scenario, invalid, "at an invalid sample rate of " + FloatText(rate));
            scenario.sample_rate = kRecoveryRate;
            context.Announce(reopened, scenario, "reopened at a valid rate after " + FloatText(rate) + " Hz");
            const Run after = reopened.Play(scenario);
            Driver fresh(context.library);
            const Run expected = fresh.Play(scenario);
            if (std::optional<std::string> difference = Difference(pins, expected, after, 0.0))
                throw CheckFailure("reopened at " + FloatText(kRecoveryRate) + " Hz after " + FloatText(rate) +
                                   " Hz, the module does not give a fresh object's samples: " + *difference);
        }
    }
}

void CheckBlockSizes(CheckContext& context) {
    Driver driver(context.library);
    const ModulePins& pins = driver.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 2, kMinimumRuns, context.random);
    size_t next_row = 0;
    for (int32_t block_size : kBlockSizes) {
        for (int k = 0; k < kRowsPerSetting; ++k) {
            const int32_t length = std::max(3 * block_size, 512);
            const Scenario usual =
                RandomScenario(pins, rows[next_row++ % rows.size()], InputRange::Moderate, 2, length, context.random);
            Scenario changed = usual;
            changed.block_size = block_size;
            if (k % 2 == 1) changed.split_seed = context.random.Next();
            RequireAsFinite(context, driver, usual, changed, "in blocks of " + std::to_string(block_size));
        }
    }
}

}  // namespace modhost::validate
