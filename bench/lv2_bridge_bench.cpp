// The oscillator through the LV2 bridge against the same module driven by the host library
// alone: what the bridge's reading of controls, silence scan, buffer binding, output copy
// and floating-point state switch cost per run and per sample.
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

// How Pitch reaches the module (the benchmarks' second argument): its control alone at 5 V
// over a silent signal port (a static pin); a signal holding 5 V with the control at 0 V (a
// wired pin, which streams though it holds); a signal that changes in every sample.
enum Feed { kControl = 0, kHeldSignal = 1, kStreaming = 2 };

float PitchSample(Feed feed, int32_t i) { return feed == kStreaming ? 0.5f + 1e-6f * static_cast<float>(i) : 0.5f; }

// Sine, both accuracies High, every other input silent.
void BM_BridgeRun(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const auto feed = static_cast<Feed>(state.range(1));
    lv2_test::Plugin plugin(MOD_OSC_BUNDLE, kRate, kBlock);
    std::vector<std::vector<float>> buffers(plugin.Ports().size(), std::vector<float>(count, 0.0f));
    for (const auto& port : plugin.Ports()) plugin.Connect(port.symbol, buffers[port.index].data());
    if (feed == kControl) {
        buffers[plugin.Port("Pitch_V")][0] = 5.0f;
    } else {
        for (uint32_t i = 0; i < count; ++i) buffers[plugin.Port("Pitch")][i] = PitchSample(feed, static_cast<int32_t>(i));
    }
    buffers[plugin.Port("Waveform")][0] = kSine;
    buffers[plugin.Port("Active")][0] = 1;
    buffers[plugin.Port("PitchMod_Accuracy")][0] = 1;
    buffers[plugin.Port("Sync_Accuracy")][0] = 1;
    plugin.Activate();
    for (auto _ : state) plugin.Run(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BridgeRun)->ArgsProduct({{1, 64, 1024}, {kControl, kHeldSignal, kStreaming}});

// The same module and settings through Instance: one process call per `count` samples, Pitch
// static for the control, streaming for either signal.
void BM_InstanceProcess(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const auto feed = static_cast<Feed>(state.range(1));
    modhost::Instance instance(modhost::ModuleLibrary::Load(MOD_OSC_BUNDLE "/" LV2_MODULE_FILE));
    instance.SetLogging(false);
    instance.SetSampleRate(static_cast<float>(kRate));
    instance.SetBlockSize(kBlock);
    instance.Open();
    float* pitch = instance.Buffer(0);
    for (int32_t i = 0; i < kBlock; ++i) pitch[i] = PitchSample(feed, i);
    instance.SetEnum(3, kSine);
    instance.SetEnum(7, 1);
    instance.SendInitialStatus();
    if (feed != kControl) instance.SendStatus(0, PS_STREAMING);
    for (auto _ : state) {
        instance.StartBlock();
        instance.Process(count);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InstanceProcess)->ArgsProduct({{1, 64, 1024}, {kControl, kHeldSignal, kStreaming}});

}  // namespace

BENCHMARK_MAIN();
