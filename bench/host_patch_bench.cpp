// The host's own cost: a process call and an event on a module that does nothing, and the
// demo patch's speed as a multiple of real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/patch/patch.h"
#include "host/patch/file.h"
#include "host/render/render.h"

namespace {

// The probe's "Mode" choices: one that sleeps like a settled module, one that does nothing.
constexpr int16_t kProbeCalls = 2;
constexpr int16_t kProbeIdle = 3;

std::unique_ptr<modhost::Patch> ProbePatch(int32_t block_size, int16_t mode, int modules) {
    static const auto library = modhost::ModuleLibrary::Load(PATCH_PROBE_PATH);
    auto patch = std::make_unique<modhost::Patch>(48000.0f, block_size);
    for (int i = 0; i < modules; ++i) {
        const int node = patch->AddModule("probe" + std::to_string(i), library);
        patch->SetChoice(patch->FindPin(node, "Mode"), mode);
    }
    return patch;
}

std::unique_ptr<modhost::Patch> IdlePatch(int32_t block_size) { return ProbePatch(block_size, kProbeIdle, 1); }

// One block per iteration, which for an idle module is one process call.
void BM_ProcessCall(benchmark::State& state) {
    const auto block_size = static_cast<int32_t>(state.range(0));
    auto patch = IdlePatch(block_size);
    patch->Open();
    for (auto _ : state) patch->RenderBlock(block_size);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessCall)->Arg(1)->Arg(64);

// What a module asleep costs the host per block: 64 of them, all asleep after their first
// blocks, nothing due. One run on a 15-core machine, block 64: 1.2 ns per sleeping module and
// block (ns_per_module_block), 0.11 of an idle module's process call (11.2 ns). A later run,
// CPU time: an event with the process call it splits off took 25 ns (BM_Events/1), 2.0
// idle process calls of that run (12.3 ns).
void BM_SleepingModule(benchmark::State& state) {
    constexpr int kModules = 64;
    auto patch = ProbePatch(64, kProbeCalls, kModules);
    patch->Open();
    for (int block = 0; block < 4; ++block) patch->RenderBlock(64);
    for (auto _ : state) patch->RenderBlock(64);
    state.counters["ns_per_module_block"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kModules, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SleepingModule);

// 4096 samples in blocks of 64, with a timed value change on every sample (range 1) or
// none (range 0); each change costs its event and the process call it splits off.
void BM_Events(benchmark::State& state) {
    constexpr int64_t kLength = 4096;
    const bool with_events = state.range(0) != 0;
    std::unique_ptr<modhost::Patch> patch;
    for (auto _ : state) {
        state.PauseTiming();
        patch.reset();  // closing the last one is not the host's cost per event
        patch = IdlePatch(64);
        const modhost::PinRef in = patch->FindPin(0, "In");
        if (with_events)
            for (int64_t t = 1; t < kLength; ++t) patch->SetValueAt(in, t, static_cast<float>(t) * 1e-4f);
        patch->Open();
        state.ResumeTiming();
        for (int64_t done = 0; done < kLength; done += 64) patch->RenderBlock(64);
    }
    state.SetItemsProcessed(state.iterations() * (with_events ? kLength - 1 : 64));
}
BENCHMARK(BM_Events)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole demo render; "realtime" is seconds of audio per second of wall time.
void BM_DemoPatch(benchmark::State& state) {
    double audio_seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        modhost::LoadedPatch loaded = modhost::LoadPatchFile(DEMO_PATCH);
        loaded.patch->Open();
        audio_seconds = static_cast<double>(loaded.length) / loaded.patch->SampleRate();
        state.ResumeTiming();
        benchmark::DoNotOptimize(modhost::Render(*loaded.patch, loaded.length));
    }
    state.counters["realtime"] = benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoPatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
