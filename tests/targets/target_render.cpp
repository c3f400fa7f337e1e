// The fixed patches rendered by the small C host of every target this build knows of (its
// own; an i686 Linux build; the Windows build under wine), each checked bit for bit against
// this build's `modhost render` of the same patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/targets/plan_lowering.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

// The patch files of the fixed set, by name without ".json".
std::vector<std::string> PatchNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TARGET_PATCHES_DIR))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path PatchPath(const std::string& name) {
    return std::filesystem::path(TARGET_PATCHES_DIR) / (name + ".json");
}

std::vector<float> ReadRawFloats(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<float> samples;
    float sample;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

// Compares the bits, so that a NaN or a zero's sign counts as well; names the first
// sample that differs.
void ExpectSameBits(const render_test::Wav& expected, const std::vector<float>& actual) {
    ASSERT_EQ(actual.size(), expected.frames.size()) << "sample count";
    const size_t channels = static_cast<size_t>(std::max(expected.info.channels, 1));
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const uint32_t want = std::bit_cast<uint32_t>(expected.frames[i]);
        const uint32_t got = std::bit_cast<uint32_t>(actual[i]);
        if (want == got) continue;
        if (differing++ == 0)
            ADD_FAILURE() << "channel " << i % channels << ", sample " << i / channels << ": expected "
                          << expected.frames[i] << " (0x" << std::hex << want << "), got " << actual[i] << " (0x"
                          << got << ")" << std::dec;
    }
    EXPECT_EQ(differing, 0u) << "samples that differ";
}

// The patch rendered by modhost, and lowered to the plan the other hosts render.
struct Reference {
    render_test::Wav samples;
    std::filesystem::path plan;
};

Reference RenderReference(const render_test::TempDir& dir, const std::string& name) {
    const std::filesystem::path wav = dir.Path() / "modhost.wav";
    const render_test::RunResult native = render_test::RunRender(dir, {PatchPath(name).string(), "-o", wav.string()});
    EXPECT_EQ(native.exit_code, 0) << native.err;
    return {render_test::ReadWav(wav), dir.Write("plan.txt", plan_test::LowerPatch(PatchPath(name), MODULE_DIR))};
}

// Has the other host render the plan: `host_command` [OPTIONS] PLAN MODULE_FOLDER OUT through
// the shell, each path given as `path_prefix` + its Linux path (wine reads Linux paths under
// "Z:"), and checks its samples against the reference.
void ExpectSameAsReference(const render_test::TempDir& dir, const Reference& reference, const std::string& host_command,
                           const std::string& options, const std::string& module_folder,
                           const std::string& path_prefix = "") {
    const std::filesystem::path out = dir.Path() / "other.f32";
    const std::filesystem::path err = dir.Path() / "other_stderr.txt";
    std::string command = host_command + options;
    for (const std::string& path : {reference.plan.string(), module_folder, out.string()}) {
        command += ' ';
        command += render_test::ShellWord(path_prefix + path);
    }
    command += " 2>";
    command += render_test::ShellWord(err.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << render_test::ReadText(err);
    ExpectSameBits(reference.samples, ReadRawFloats(out));
}

// A C host and the module libraries it loads.
struct OtherHost {
    std::string name;
    std::string command;
    std::string module_folder;
    std::string path_prefix;
};

#if defined(WINDOWS_BUILD)
// Quiet, with no display, in the test run's own prefix and its running wineserver.
std::string WineCommand(const std::string& program) {
    std::string command = "WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= WINEPREFIX=";
    command += render_test::ShellWord(WINE_PREFIX);
    for (const std::string& word : {std::string(WINE_PROGRAM), program}) {
        command += ' ';
        command += render_test::ShellWord(word);
    }
    return command;
}
#endif

const std::vector<OtherHost>& OtherHosts() {
    static const std::vector<OtherHost> hosts = {
        {"this_build", render_test::ShellWord(C_HOST_BINARY), MODULE_DIR, ""},
#if defined(I686_LINUX_BUILD)
        {"i686_linux", render_test::ShellWord(I686_LINUX_BUILD "/c_host"), I686_LINUX_BUILD "/modules", ""},
#endif
#if defined(WINDOWS_BUILD)
        {"i686_windows_wine", WineCommand(WINDOWS_BUILD "/c_host.exe"), WINDOWS_BUILD "/modules", "Z:"},
#endif
    };
    return hosts;
}

std::vector<size_t> HostIndexes() {
    std::vector<size_t> indexes(OtherHosts().size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    return indexes;
}

class TargetRender : public ::testing::TestWithParam<std::tuple<size_t, std::string>> {};

TEST_P(TargetRender, SameBitsAsModhost) {
    const OtherHost& host = OtherHosts()[std::get<0>(GetParam())];
    const render_test::TempDir dir;
    const Reference reference = RenderReference(dir, std::get<1>(GetParam()));
    ExpectSameAsReference(dir, reference, host.command, "", host.module_folder, host.path_prefix);
}

// States a host may leave the thread's floating-point unit in when it calls a module: the
// x87 control word and the MXCSR, as the C host's --fp-state takes them.
struct HostFpState {
    const char* name;
    const char* words;
};

constexpr HostFpState kHostFpStates[] = {
    {"x87 64-bit, to nearest; SSE to nearest", "0x037f:0x1f80"},
    {"x87 at 24-bit precision", "0x007f:0x1f80"},
    {"x87 at 53-bit precision", "0x027f:0x1f80"},
    {"x87 rounding up", "0x0b7f:0x1f80"},
    {"x87 rounding down", "0x077f:0x1f80"},
    {"x87 rounding toward zero", "0x0f7f:0x1f80"},
    {"SSE rounding up", "0x037f:0x5f80"},
    {"SSE rounding down", "0x037f:0x3f80"},
    {"SSE rounding toward zero", "0x037f:0x7f80"},
    {"flush-to-zero and denormals-are-zero", "0x037f:0x9fc0"},
    {"all at once: x87 24-bit rounding up, SSE rounding up, FTZ, DAZ", "0x087f:0xdfc0"},
};

// Whatever state the host leaves, every call hands it back (the C host fails otherwise) and
// every sample has the bits of modhost's render in its own state.
TEST_P(TargetRender, SameBitsInEveryHostFpState) {
    const OtherHost& host = OtherHosts()[std::get<0>(GetParam())];
    const render_test::TempDir dir;
    const Reference reference = RenderReference(dir, std::get<1>(GetParam()));
    for (const HostFpState& state : kHostFpStates) {
        SCOPED_TRACE(state.name);
        ExpectSameAsReference(dir, reference, host.command, std::string(" --fp-state ") + state.words,
                              host.module_folder, host.path_prefix);
    }
}

// A module computes in its own state: with every exception unmasked in the host's, no call
// traps, nor leaves a status flag raised, and the samples stay the same.
TEST_P(TargetRender, NoTrapWithEveryExceptionUnmasked) {
    const OtherHost& host = OtherHosts()[std::get<0>(GetParam())];
    const render_test::TempDir dir;
    const Reference reference = RenderReference(dir, std::get<1>(GetParam()));
    for (const HostFpState& state : {kHostFpStates[0], kHostFpStates[std::size(kHostFpStates) - 1]}) {
        SCOPED_TRACE(state.name);
        ExpectSameAsReference(dir, reference, host.command, std::string(" --fp-state ") + state.words + " --fp-traps",
                              host.module_folder, host.path_prefix);
    }
}

INSTANTIATE_TEST_SUITE_P(Patches, TargetRender,
                         ::testing::Combine(::testing::ValuesIn(HostIndexes()), ::testing::ValuesIn(PatchNames())),
                         [](const auto& info) {
                             return OtherHosts()[std::get<0>(info.param)].name + "_" + std::get<1>(info.param);
                         });

// The check itself: a module whose making leaves flush-to-zero set and an x87 flag raised
// fails the run, and the C host names the call; with the exceptions unmasked the making
// traps; without --fp-state nothing is checked.
TEST(CHostFpState, ReportsACallThatHandsBackAnotherState) {
    const render_test::TempDir dir;
    const std::filesystem::path patch = dir.Write(
        "leak.json",
        R"({"sample_rate": 48000, "block_size": 16, "duration": "1ms",
            "modules": [{"name": "leak", "module": "fp_state_leak"}], "record": ["leak.Out"]})");
    const std::string plan = dir.Write("plan.txt", plan_test::LowerPatch(patch, FP_STATE_LEAK_DIR)).string();
    const std::string out = (dir.Path() / "out.f32").string();

    const render_test::RunResult checked =
        render_test::RunCommand(dir, {C_HOST_BINARY, "--fp-state", "0x037f:0x1f80", plan, FP_STATE_LEAK_DIR, out});
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_NE(checked.err.find("makeModule (call "), std::string::npos) << checked.err;
    EXPECT_NE(checked.err.find("x87 flags 0x01 and MXCSR 0x9f80"), std::string::npos) << checked.err;

    const render_test::RunResult trapped = render_test::RunCommand(
        dir, {C_HOST_BINARY, "--fp-state", "0x037f:0x1f80", "--fp-traps", plan, FP_STATE_LEAK_DIR, out});
    EXPECT_EQ(trapped.exit_code, 3);
    EXPECT_NE(trapped.err.find("a floating-point trap in makeModule (call "), std::string::npos) << trapped.err;

    const render_test::RunResult unchecked = render_test::RunCommand(dir, {C_HOST_BINARY, plan, FP_STATE_LEAK_DIR, out});
    EXPECT_EQ(unchecked.exit_code, 0) << unchecked.err;
}

TEST(CHostFpState, RefusesAMalformedState) {
    const render_test::TempDir dir;
    for (const char* words : {"0x037f", "0x037f:", ":0x1f80", "0x037f:0x10000", "0x10000:0x1f80", "x:y",
                              "0x037f:0x1f80:0", "0x037f:-1"}) {
        const render_test::RunResult run =
            render_test::RunCommand(dir, {C_HOST_BINARY, "--fp-state", words, "plan", "folder", "out"});
        EXPECT_EQ(run.exit_code, 2) << words;
        EXPECT_NE(run.err.find("--fp-state"), std::string::npos) << words << ": " << run.err;
    }
}

}  // namespace
