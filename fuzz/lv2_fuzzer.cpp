// libFuzzer target for the LV2 bridge: the input bytes pick a bundle and decode into runs of
// any length with any control values and signals, each run under a floating-point state a
// host might leave (rounding, flush-to-zero, denormals-are-zero, stale flags; exceptions
// masked). The same runs under the default state are the reference: every sample must have
// its bits, and every run must hand the host's state back as it found it, flags included.
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "tests/lv2/plugin_host.h"

namespace {

using fuzz::FuzzInput;
using modhost::lv2::Port;
using modhost::lv2::PortKind;

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
constexpr int kMaxRuns = 24;
constexpr uint32_t kDefaultMxcsr = 0x1F80;
constexpr const char* kModules[] = {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"};

// One plug-in with a buffer on each of its audio ports.
struct Rig {
    explicit Rig(const std::string& module)
        : plugin(std::string(FUZZ_LV2_BUNDLE_DIR) + "/" + module + ".lv2", kRate, kBlock),
          buffers(plugin.Ports().size(), std::vector<float>(kBlock, 0.0f)) {
        for (const Port& port : plugin.Ports())
            if (port.kind == PortKind::kAudioIn || port.kind == PortKind::kAudioOut || port.kind == PortKind::kSpareOut)
                plugin.Connect(port.symbol, buffers[port.index].data());
    }
    lv2_test::Plugin plugin;
    std::vector<std::vector<float>> buffers;  // by port index
};

// Two instances of each bundle, loaded on first use and activated afresh for every input:
// one runs in the default state, the other in the host's.
Rig& RigFor(size_t module, int which) {
    static std::unique_ptr<Rig> rigs[std::size(kModules)][2];
    if (rigs[module][which] == nullptr) rigs[module][which] = std::make_unique<Rig>(kModules[module]);
    return *rigs[module][which];
}

// A state with every exception masked: any rounding, either flush mode, any stale flags.
uint32_t HostMxcsr(FuzzInput& in) {
    const uint32_t rounding = in.Below(4) << 13;
    const uint32_t flush_to_zero = in.Flag() ? 0x8000u : 0u;
    const uint32_t denormals_are_zero = in.Flag() ? 0x0040u : 0u;
    const uint32_t flags = in.Below(64);
    return 0x1F80u | rounding | flush_to_zero | denormals_are_zero | flags;
}

// The samples of one signal port for a run.
void FillSignal(FuzzInput& in, float* samples, uint32_t count) {
    switch (in.Below(4)) {
        case 0: std::fill_n(samples, count, 0.0f); break;
        case 1: std::fill_n(samples, count, in.SpecialFloat()); break;
        case 2: {
            const float from = in.SpecialFloat(), step = static_cast<float>(in.Int()) / 1e12f;
            for (uint32_t i = 0; i < count; ++i) samples[i] = from + step * static_cast<float>(i);
            break;
        }
        default:
            for (uint32_t i = 0; i < count; ++i) samples[i] = in.SpecialFloat();
    }
}

uint32_t ReadCsr() { return _mm_getcsr(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const size_t module = in.Below(static_cast<uint32_t>(std::size(kModules)));
    Rig& reference = RigFor(module, 0);
    Rig& hosted = RigFor(module, 1);
    const std::vector<Port>& ports = reference.plugin.Ports();
    // Every input starts from the controls' defaults, whatever the last one left.
    for (const Port& port : ports) {
        if (port.kind != PortKind::kValueIn && port.kind != PortKind::kChoiceIn) continue;
        const float value = port.kind == PortKind::kValueIn ? port.default_volts : port.default_choice;
        reference.plugin.Control(port.symbol) = value;
        hosted.plugin.Control(port.symbol) = value;
    }
    reference.plugin.Activate();
    hosted.plugin.Activate();
    for (int run = 0; run < kMaxRuns && !in.Empty(); ++run) {
        const uint32_t count = in.Below(kBlock + 1);
        for (const Port& port : ports) {
            if (port.kind == PortKind::kAudioIn) {
                FillSignal(in, reference.buffers[port.index].data(), count);
                std::copy_n(reference.buffers[port.index].data(), count, hosted.buffers[port.index].data());
            } else if ((port.kind == PortKind::kValueIn || port.kind == PortKind::kChoiceIn) && in.Flag()) {
                const float value = port.kind == PortKind::kChoiceIn && in.Flag()
                                        ? static_cast<float>(in.Below(static_cast<uint32_t>(port.last_choice) + 1))
                                        : in.SpecialFloat();
                reference.plugin.Control(port.symbol) = value;
                hosted.plugin.Control(port.symbol) = value;
            }
        }
        const uint32_t host_state = HostMxcsr(in);
        _mm_setcsr(kDefaultMxcsr);
        reference.plugin.Run(count);
        if (ReadCsr() != kDefaultMxcsr) fuzz::Broken("a run left the default state otherwise than it found it");
        _mm_setcsr(host_state);
        hosted.plugin.Run(count);
        const uint32_t after = ReadCsr();
        _mm_setcsr(kDefaultMxcsr);
        if (after != host_state) fuzz::Broken("a run did not hand the host's floating-point state back");
        for (const Port& port : ports) {
            if (port.kind != PortKind::kAudioOut) continue;
            if (std::memcmp(reference.buffers[port.index].data(), hosted.buffers[port.index].data(), count * sizeof(float)) != 0)
                fuzz::Broken("the host's floating-point state changed the samples of " + port.symbol);
        }
    }
    return 0;
}
