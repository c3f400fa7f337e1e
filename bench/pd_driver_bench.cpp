// The oscillator as a Pd object's driver runs it, one Pd block at a time, against the same
// module called directly through the host library for the same samples: what the driver's
// statuses, buffer binding, sum of value and signal and output copy cost per block.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"
#include "host/library.h"
#include "pd/class_pins.h"
#include "pd/driver.h"

namespace {

constexpr float kRate = 48000.0f;

// How Pitch reaches the module: held (the inlet unconnected, its value 5 V), streaming
// from the inlet alone (Pitch=0), or streaming summed with the value (Pitch=5V).
enum Feed { kHeld, kStreaming, kSummed };

std::shared_ptr<modhost::ModuleLibrary> Oscillator() {
    return modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so");
}

std::vector<float> Ramp(int32_t count, float from) {
    std::vector<float> ramp(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) ramp[i] = from + 1e-6f * static_cast<float>(i);
    return ramp;
}

// A sine at about 5 V, a block of `range(0)` samples per call.
void BM_PdDriverBlock(benchmark::State& state) {
    const auto block = static_cast<int32_t>(state.range(0));
    const auto feed = static_cast<Feed>(state.range(1));
    const auto library = Oscillator();
    modhost::Instance reader(library);
    const modhost::pd::ClassPins pins(reader.AudioPins());
    modhost::pd::Driver driver(library, pins);
    if (feed == kStreaming) driver.Apply(pins.Parse("Pitch", "0"));
    std::vector<bool> connected(pins.Inputs().size(), false);
    connected[0] = feed != kHeld;
    driver.Prepare(kRate, block, connected);
    const std::vector<float> pitch = Ramp(block, feed == kStreaming ? 0.5f : 0.0f), silence(block, 0.0f);
    std::vector<const float*> inlets(pins.Inputs().size(), silence.data());
    inlets[0] = pitch.data();
    std::vector<float> out(static_cast<size_t>(block));
    float* outlets[] = {out.data()};
    for (auto _ : state) {
        driver.Run(inlets.data(), outlets);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_PdDriverBlock)->ArgsProduct({{64, 1024}, {kHeld, kStreaming, kSummed}});

// The same module, settings and samples, one process call per block; a summed feed is a
// streaming one here, the sum being made before the call.
void BM_DirectBlock(benchmark::State& state) {
    const auto block = static_cast<int32_t>(state.range(0));
    const bool streaming = static_cast<Feed>(state.range(1)) != kHeld;
    modhost::Instance instance(Oscillator());
    instance.SetLogging(false);
    instance.SetSampleRate(kRate);
    instance.SetBlockSize(block);
    instance.Open();
    const std::vector<float> pitch = Ramp(block, 0.5f);
    float* buffer = instance.Buffer(0);
    for (int32_t i = 0; i < block; ++i) buffer[i] = streaming ? pitch[i] : 0.5f;
    instance.SetEnum(7, 1);  // Active
    instance.SendInitialStatus();
    if (streaming) instance.SendStatus(0, PS_STREAMING);
    for (auto _ : state) {
        instance.StartBlock();
        instance.Process(block);
        benchmark::DoNotOptimize(instance.Buffer(4));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_DirectBlock)->ArgsProduct({{64, 1024}, {kHeld, kStreaming, kSummed}});

}  // namespace

BENCHMARK_MAIN();
