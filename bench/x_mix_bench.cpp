// Cost per sample of each mixing law through the built library, with a streaming and a settled control.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/instance.h"

namespace {

constexpr int32_t kBlock = 256;

void BM_XMix(benchmark::State& state) {
    const auto mode = static_cast<int16_t>(state.range(0));
    const bool mix_streams = state.range(1) != 0;
    auto library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/x_mix.so");
    modhost::Instance host(library);
    host.SetLogging(false);
    host.SetBlockSize(kBlock);
    host.Open();
    host.SetEnum(4, mode);
    for (int32_t i = 0; i < kBlock; ++i) {
        host.Buffer(0)[i] = 0.3f * static_cast<float>(i % 17) / 17.0f;
        host.Buffer(1)[i] = -0.2f * static_cast<float>(i % 11) / 11.0f;
        host.Buffer(2)[i] = -0.5f + static_cast<float>(i) / kBlock;
    }
    host.SendInitialStatus();
    // A streaming signal keeps the mixer awake; the control decides per-sample or per-call gains.
    host.SendStatus(0, PS_STREAMING);
    if (mix_streams) host.SendStatus(2, PS_STREAMING);
    for (auto _ : state) {
        host.StartBlock();
        host.Process(kBlock);
        benchmark::DoNotOptimize(host.Buffer(3)[kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Modes: 0 Balanced, 1 Analogue, 2 Peak1, 3 Peak2, 4 Peak3, 5 OFF; second argument: Mix streams.
BENCHMARK(BM_XMix)->ArgNames({"mode", "mix_streams"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
