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

// Renders the patch with modhost, lowers it to a plan and has the other host render the
// plan: `host_command` PLAN MODULE_FOLDER OUT through the shell, each path given as
// `path_prefix` + its Linux path (wine reads Linux paths under "Z:").
void ExpectSameAsModhost(const std::string& name, const std::string& host_command,
                                const std::string& module_folder, const std::string& path_prefix = "") {
    const render_test::TempDir dir;
    const std::filesystem::path wav = dir.Path() / "modhost.wav";
    const render_test::RunResult native = render_test::RunRender(dir, {PatchPath(name).string(), "-o", wav.string()});
    ASSERT_EQ(native.exit_code, 0) << native.err;
    const std::filesystem::path plan = dir.Write("plan.txt", plan_test::LowerPatch(PatchPath(name), MODULE_DIR));
    const std::filesystem::path out = dir.Path() / "other.f32";
    const std::filesystem::path err = dir.Path() / "other_stderr.txt";
    std::string command = host_command;
    for (const std::string& path : {plan.string(), module_folder, out.string()}) {
        command += ' ';
        command += render_test::ShellWord(path_prefix + path);
    }
    command += " 2>";
    command += render_test::ShellWord(err.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << render_test::ReadText(err);
    ExpectSameBits(render_test::ReadWav(wav), ReadRawFloats(out));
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
    ExpectSameAsModhost(std::get<1>(GetParam()), host.command, host.module_folder, host.path_prefix);
}

INSTANTIATE_TEST_SUITE_P(Patches, TargetRender,
                         ::testing::Combine(::testing::ValuesIn(HostIndexes()), ::testing::ValuesIn(PatchNames())),
                         [](const auto& info) {
                             return OtherHosts()[std::get<0>(info.param)].name + "_" + std::get<1>(info.param);
                         });

}  // namespace
