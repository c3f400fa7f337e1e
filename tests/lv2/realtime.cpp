// The bridge's run under RealtimeSanitizer: runs of every length with inputs that hold a
// value or stream, choices that change, and modules that fall asleep allocate nothing and
// take no lock. Built by clang with -fsanitize=realtime; `--allocate` allocates inside the
// real-time part on purpose, to show that the sanitizer is watching.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/lv2/plugin_host.h"

namespace {

using modhost::lv2::PortKind;

constexpr uint32_t kRunLengths[] = {1, 63, 64, 65, 1000, 3000};
constexpr uint32_t kLongestRun = 3000;
constexpr int kSteps = 48;

void RunInRealTime(lv2_test::Plugin& plugin, uint32_t count, bool allocate) [[clang::nonblocking]] {
    if (allocate) {
        void* volatile block = std::malloc(16);
        std::free(block);
    }
    plugin.Run(count);
}

// Every fourth step streams the audio inputs; the values and choices move on every fourth
// step, so that runs in between change nothing and let a settled module sleep.
void Prepare(const lv2_test::Plugin& plugin, std::vector<std::vector<float>>& buffers, int step) {
    const int phase = step / 4;
    for (const modhost::lv2::Port& port : plugin.Ports()) {
        std::vector<float>& buffer = buffers[port.index];
        if (port.kind == PortKind::kChoiceIn) {
            buffer[0] = static_cast<float>(phase % (port.last_choice + 1));
        } else if (port.kind == PortKind::kAudioIn) {
            for (uint32_t i = 0; i < kLongestRun; ++i)
                buffer[i] = step % 4 == 3 ? 0.001f * static_cast<float>(i) : 0.1f * static_cast<float>(phase % 3);
        }
    }
}

void Exercise(const std::string& bundle, bool allocate) {
    lv2_test::Plugin plugin(bundle, 48000.0, 64);
    std::vector<std::vector<float>> buffers(plugin.Ports().size(), std::vector<float>(kLongestRun));
    for (const modhost::lv2::Port& port : plugin.Ports()) plugin.Connect(port.symbol, buffers[port.index].data());
    for (int activation = 0; activation < 2; ++activation) {
        plugin.Activate();
        for (int step = 0; step < kSteps; ++step) {
            Prepare(plugin, buffers, step);
            RunInRealTime(plugin, kRunLengths[step % std::size(kRunLengths)], allocate);
        }
        plugin.Deactivate();
    }
    std::printf("%s: %d runs, nothing allocated\n", bundle.c_str(), 2 * kSteps);
}

}  // namespace

int main(int argc, char** argv) {
    bool allocate = false;
    std::vector<std::string> bundles;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--allocate") == 0)
            allocate = true;
        else
            bundles.emplace_back(argv[i]);
    }
    if (bundles.empty()) {
        std::fprintf(stderr, "usage: lv2_realtime_test [--allocate] BUNDLE...\n");
        return 2;
    }
    for (const std::string& bundle : bundles) Exercise(bundle, allocate);
    return 0;
}
