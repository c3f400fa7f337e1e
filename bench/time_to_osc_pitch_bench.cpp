// Cost per sample of each conversion through the built library, with a streaming and a settled time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/instance.h"

namespace {

constexpr int32_t kBlock = 256;

void BM_TimeToOscPitch(benchmark::State& state) {
    const auto pitch_mode = static_cast<int16_t>(state.range(0));
    const auto time_mode = static_cast<int16_t>(state.range(1));
    const bool time_streams = state.range(2) != 0;
    auto library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/time_to_osc_pitch.so");
    modhost::Instance host(library);
    host.SetLogging(false);
    host.SetBlockSize(kBlock);
    host.Open();
    host.SetEnum(2, pitch_mode);
    host.SetEnum(3, time_mode);
    for (int32_t i = 0; i < kBlock; ++i) host.Buffer(0)[i] = 0.001f + 0.0001f * static_cast<float>(i);
    host.SendInitialStatus();
    if (time_streams) host.SendStatus(0, PS_STREAMING);
    // A settled time asks for sleep after the first block; the host here keeps calling.
    for (auto _ : state) {
        host.StartBlock();
        host.Process(kBlock);
        benchmark::DoNotOptimize(host.Buffer(1)[kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Pitch mode 0 Oct, 1 Khz, 2 Hz; time mode 0 (s), 1 (ms); third argument: Time streams.
BENCHMARK(BM_TimeToOscPitch)
    ->ArgNames({"pitch", "time", "streams"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
