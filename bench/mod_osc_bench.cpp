// Cost per output sample of every oscillator shape under each render routine, through the
// library as a host loads it, beside two reference loops: a bare phase accumulator and a
// loop that calls the sine function per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/instance.h"

namespace {

constexpr float kRate = 48000.0f;

enum Pin : int32_t { kPitch = 0, kPhase = 1, kSync = 2, kWaveform = 3, kOut = 4, kPitchAccuracy = 5,
                     kActive = 7, kVoltMode = 8 };

const char* const kShapeNames[] = {"Off",      "Sine",     "Sinic",  "Tri",    "Peak",  "Dip",  "Hump",
                                   "Saw",      "RipSaw1",  "RipSaw2", "Ramp",  "RipRamp1", "RipRamp2",
                                   "SharkR",   "SharkL",   "Pulse",  "Rnd",    "Rnd2",  "PureSine", "Pulse2"};

struct Routine {
    const char* name;
    int16_t volt_mode;  // 0 Oct, 1 Khz
    bool pitch_streams;
    float pitch;
};

const Routine kRoutines[] = {
    {"RenderLinear", 1, true, 0.002f},  // 20 Hz
    {"RenderOctave", 0, true, 0.05f},   // about 19 Hz
    {"RenderBlock", 1, false, 0.002f},
};

// Nanoseconds per output sample: the inverse of the rate of (samples x 1e-9), which the
// library prints with a seconds suffix.
void ReportNsPerSample(benchmark::State& state, int32_t block) {
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::shared_ptr<modhost::ModuleLibrary> Library() {
    static auto library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/mod_osc.so");
    return library;
}

void BM_Shape(benchmark::State& state, int16_t waveform, Routine routine, int32_t block, bool phase_streams) {
    modhost::Instance osc(Library());
    osc.SetSampleRate(kRate);
    osc.SetBlockSize(block);
    osc.SetLogging(false);
    osc.Open();
    osc.SetEnum(kWaveform, waveform);
    osc.SetEnum(kActive, 1);
    osc.SetEnum(kVoltMode, routine.volt_mode);
    osc.SetEnum(kPitchAccuracy, 1);
    osc.SetValue(kPitch, routine.pitch);
    osc.SetValue(kPhase, 0.1f);
    osc.SetValue(kSync, -1.0f);
    osc.SendInitialStatus();
    if (routine.pitch_streams) osc.SendStatus(kPitch, PS_STREAMING);
    if (phase_streams) osc.SendStatus(kPhase, PS_STREAMING);
    for (auto _ : state) {
        osc.StartBlock();
        osc.Process(block);
        benchmark::DoNotOptimize(osc.Buffer(kOut)[block - 1]);
    }
    ReportNsPerSample(state, block);
}

// A plain phase accumulator writing `wave(phase)` per sample, wrapped once per block.
template <class Wave>
void RunReference(benchmark::State& state, Wave wave) {
    const auto block = static_cast<int32_t>(state.range(0));
    std::vector<float> out(block);
    double phase = 0.0;
    const double increment = 20.0 / kRate;
    for (auto _ : state) {
        double phi = phase;
        benchmark::DoNotOptimize(phi);
        for (int32_t i = 0; i < block; ++i) {
            out[i] = static_cast<float>(wave(phi));
            phi += increment;
        }
        phase = phi - std::floor(phi);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportNsPerSample(state, block);
}

// The floor every shape stands on: the phase itself as the output.
void BM_BareAccumulator(benchmark::State& state) {
    RunReference(state, [](double phi) { return phi; });
}

void BM_SinePerSample(benchmark::State& state) {
    RunReference(state, [](double phi) { return 0.5 * std::sin(2.0 * std::numbers::pi * phi); });
}

BENCHMARK(BM_BareAccumulator)->Arg(64)->Arg(1024);
BENCHMARK(BM_SinePerSample)->Arg(64)->Arg(1024);

const bool kRegistered = [] {
    for (const Routine& routine : kRoutines)
        for (int32_t block : {64, 1024})
            for (bool phase_streams : {false, true})
                for (int16_t waveform = 1; waveform <= 19; ++waveform) {
                    const std::string name = std::string("BM_Shape/") + kShapeNames[waveform] + "/" + routine.name +
                                             "/" + std::to_string(block) + (phase_streams ? "/streaming" : "/static");
                    benchmark::RegisterBenchmark(name.c_str(), BM_Shape, waveform, routine, block, phase_streams);
                }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
