// The oscillator through the LV2 bridge against the same module driven by the host library
// alone: what the bridge's status scan, buffer binding and output copy cost per sample.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/instance.h"
#include "host/library.h"
#include "tests/lv2/plugin_host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 1024;
constexpr int16_t kSine = 1;

// Sine at 5 V; range 0: Pitch holds its value (the static path), 1: Pitch streams. One run
// on a 15-core machine: the bridge adds about 90 ns per run (1-sample runs: 119 ns against
// the module's 26 ns) and about 1.4 ns per sample at 1024 (the scan of four audio inputs
// and the output copy: 4.6 us against 3.2 us static, 7.8 us against 6.1 us streaming).
void BM_BridgeRun(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const bool streaming = state.range(1) != 0;
    lv2_test::Plugin plugin(MOD_OSC_BUNDLE, kRate, kBlock);
    std::vector<std::vector<float>> buffers(plugin.Ports().size(), std::vector<float>(count, 0.0f));
    for (const auto& port : plugin.Ports()) plugin.Connect(port.symbol, buffers[port.index].data());
    for (uint32_t i = 0; i < count; ++i) buffers[plugin.Port("Pitch")][i] = streaming ? 0.5f + 1e-6f * i : 0.5f;
    buffers[plugin.Port("Waveform")][0] = kSine;
    buffers[plugin.Port("Active")][0] = 1;
    buffers[plugin.Port("PitchMod_Accuracy")][0] = 1;
    buffers[plugin.Port("Sync_Accuracy")][0] = 1;
    plugin.Activate();
    for (auto _ : state) plugin.Run(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BridgeRun)->ArgsProduct({{1, 64, 1024}, {0, 1}});

// The same module and settings through Instance: one process call per `count` samples.
void BM_InstanceProcess(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const bool streaming = state.range(1) != 0;
    modhost::Instance instance(modhost::ModuleLibrary::Load(MOD_OSC_BUNDLE "/" LV2_MODULE_FILE));
    instance.SetLogging(false);
    instance.SetSampleRate(static_cast<float>(kRate));
    instance.SetBlockSize(kBlock);
    instance.Open();
    float* pitch = instance.Buffer(0);
    for (int32_t i = 0; i < kBlock; ++i) pitch[i] = streaming ? 0.5f + 1e-6f * i : 0.5f;
    instance.SetEnum(3, kSine);
    instance.SetEnum(7, 1);
    instance.SendInitialStatus();
    if (streaming) instance.SendStatus(0, PS_STREAMING);
    for (auto _ : state) {
        instance.StartBlock();
        instance.Process(count);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InstanceProcess)->ArgsProduct({{1, 64, 1024}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
