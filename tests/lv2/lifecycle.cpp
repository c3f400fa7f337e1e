// What a host that connects less than every control, makes and frees instances again and
// again, or frees them as its process exits, leaves behind: the pins' defaults, no
// descriptor or library copy, and nothing read after it was freed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lv2/plugin_host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kCount = 300;

std::string Bundle(const std::string& module) { return std::string(LV2_BUNDLE_DIR) + "/" + module + ".lv2"; }

// The oscillator with every audio port on a silent or an output buffer; `unconnected`
// names the controls set back to null after the helper connected them.
std::vector<float> Render(float waveform, float pitch_volts, const std::vector<std::string>& unconnected = {}) {
    lv2_test::Plugin plugin(Bundle("mod_osc"), kRate, 64);
    std::vector<float> silence(kCount, 0.0f), out(kCount), spare(4);
    for (const auto& port : plugin.Ports()) {
        if (port.kind == modhost::lv2::PortKind::kAudioIn) plugin.Connect(port.symbol, silence.data());
        if (port.kind == modhost::lv2::PortKind::kSpareOut) plugin.Connect(port.symbol, &spare[0]);
    }
    plugin.Connect("Mod_Out", out.data());
    plugin.Control("Waveform") = waveform;
    plugin.Control("Pitch_V") = pitch_volts;
    for (const std::string& symbol : unconnected) plugin.Connect(symbol, nullptr);
    plugin.Activate();
    plugin.Run(kCount);
    return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Pitch's default is 5 V: left unconnected it must not read 0 V.
TEST(Lv2Lifecycle, AnUnconnectedControlGivesThePinsDefault) {
    constexpr float kSaw = 7, kSine = 1;
    const std::vector<float> at_default = Render(kSaw, 5.0f);
    EXPECT_TRUE(SameBits(Render(kSaw, 0.0f, {"Pitch_V"}), at_default));
    EXPECT_FALSE(SameBits(Render(kSaw, 0.0f), at_default));
    // Choices left unconnected keep theirs: Waveform's default is Sine, Active's ON.
    EXPECT_TRUE(SameBits(Render(kSaw, 5.0f, {"Waveform", "Active", "PitchMod_Accuracy"}), Render(kSine, 5.0f)));
}

size_t OpenDescriptors() {
    size_t count = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    return count;
}

// Mapped pieces of a private library copy (an anonymous memory file named "module").
size_t MappedCopies() {
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);) count += line.find("memfd:module") != std::string::npos ? 1 : 0;
    return count;
}

size_t ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

TEST(Lv2Lifecycle, FiftyInstancesMadeAndFreedLeaveNoDescriptorCopyOrMemoryBehind) {
    for (const char* module : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"}) {
        SCOPED_TRACE(module);
        { lv2_test::Plugin warm_up(Bundle(module), kRate, 64); }  // what loads once per process
        const size_t descriptors = OpenDescriptors(), copies = MappedCopies(), resident = ResidentKilobytes();
        for (int cycle = 0; cycle < 50; ++cycle) {
            lv2_test::Plugin plugin(Bundle(module), kRate, 64);
            ASSERT_TRUE(plugin.Instantiated());
        }
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(MappedCopies(), copies);
        // A copy of a module library left loaded would hold well over 50 KB each. Under
        // AddressSanitizer each copy leaves its shadow memory and its freed blocks resident
        // by design; there the descriptors and mappings above tell.
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(ResidentKilobytes(), resident + 1024);
#else
        static_cast<void>(resident);
#endif
    }
}

// A host that cleans its instances up from a handler it registered with atexit before it
// loaded the plug-in gets there after the static destructors of everything loaded later.
lv2_test::Plugin* g_left_for_exit = nullptr;
void CleanUpAtExit() { delete g_left_for_exit; }

// Runs an instance once and exits, leaving it to the handler.
[[noreturn]] void ExitWithAnInstanceLeft() {
    mallopt(M_PERTURB, 0xA5);  // freed memory scribbled over, for builds without a sanitizer
    std::atexit(CleanUpAtExit);
    g_left_for_exit = new lv2_test::Plugin(Bundle("mod_osc"), kRate, 64);
    static std::vector<float> silence(kCount, 0.0f), out(kCount);
    for (const auto& port : g_left_for_exit->Ports())
        if (port.kind == modhost::lv2::PortKind::kAudioIn) g_left_for_exit->Connect(port.symbol, silence.data());
    g_left_for_exit->Connect("Mod_Out", out.data());
    g_left_for_exit->Activate();
    g_left_for_exit->Run(kCount);
    std::exit(0);
}

TEST(Lv2Lifecycle, AnInstanceCleanedUpAtExitStillHasItsDescriptor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process that never loaded the bridge
    EXPECT_EXIT(ExitWithAnInstanceLeft(), testing::ExitedWithCode(0), "");
}

}  // namespace
