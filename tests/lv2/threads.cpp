// Bridge instances on two threads at once under ThreadSanitizer: each renders what it
// renders alone, and the sanitizer sees no data race in the bridge or the host library
// (both built with -fsanitize=thread for this program; each instance runs a module library
// of its own, so no module memory is shared at all).
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/plugin_host.h"

namespace {

constexpr uint32_t kRun = 256;
constexpr int kRuns = 64;

// The oscillator's Saw (Waveform 7) or Rnd (16) at a rate, every other control at its default.
struct Osc {
    Osc(const std::string& bundle, double rate, float waveform_choice)
        : plugin(bundle, rate, static_cast<int32_t>(kRun)), zero(kRun, 0.0f), out(kRun), waveform(waveform_choice) {
        for (const char* symbol : {"Pitch", "Phase_10", "Sync", "Pulse2_Slew_Rounding"}) plugin.Connect(symbol, zero.data());
        plugin.Connect("Mod_Out", out.data());
        plugin.Connect("Waveform", &waveform);
        plugin.Activate();
    }
    std::vector<float> Render() {
        std::vector<float> rendered;
        for (int run = 0; run < kRuns; ++run) {
            plugin.Run(kRun);
            rendered.insert(rendered.end(), out.begin(), out.end());
        }
        return rendered;
    }
    lv2_test::Plugin plugin;
    std::vector<float> zero, out;
    float waveform;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lv2_threads_test MOD_OSC_BUNDLE\n");
        return 2;
    }
    const std::string bundle = argv[1];
    // Held for the whole run: the last dlclose of the bridge destroys its descriptor, ordered
    // after the other threads' use by the loader's own lock, which the sanitizer cannot see.
    void* const kept = dlopen((bundle + "/" LV2_BRIDGE_FILE).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (kept == nullptr) {
        std::fprintf(stderr, "%s: %s\n", bundle.c_str(), dlerror());
        return 2;
    }
    struct Pair {
        double rate_a, rate_b;
        float waveform;
    };
    int failures = 0;
    for (const Pair& pair : {Pair{44100.0, 96000.0, 7}, Pair{48000.0, 48000.0, 16}}) {
        const std::vector<float> alone_a = Osc(bundle, pair.rate_a, pair.waveform).Render();
        const std::vector<float> alone_b = Osc(bundle, pair.rate_b, pair.waveform).Render();
        // Both exist before either runs, as in a host's session.
        Osc osc_a(bundle, pair.rate_a, pair.waveform), osc_b(bundle, pair.rate_b, pair.waveform);
        std::vector<float> threaded_a, threaded_b;
        std::thread a([&] { threaded_a = osc_a.Render(); });
        std::thread b([&] { threaded_b = osc_b.Render(); });
        a.join();
        b.join();
        const bool same = threaded_a == alone_a && threaded_b == alone_b;
        std::printf("%.0f Hz and %.0f Hz, waveform %.0f: %s\n", pair.rate_a, pair.rate_b, pair.waveform,
                    same ? "each as alone" : "CHANGED");
        if (!same) ++failures;
    }
    dlclose(kept);
    return failures == 0 ? 0 : 1;
}
