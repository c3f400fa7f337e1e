// What users of sox, soxi and flac see of a render on a pipe or a FIFO: the true length,
// no warning, a header every reader takes, and types in any case.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/render_command.h"

namespace {

using render_test::RunCommand;
using render_test::RunResult;
using render_test::ShellWord;
using render_test::Installed;
using render_test::TempDir;

// 2000 frames of two channels, within full scale.
std::string Patch(const char* record = R"(["p.Level", "p.Level"])") {
    return std::string(R"({"sample_rate": 8000, "block_size": 64, "duration": "250ms",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"(", "values": {"In": "1.5 V"}}],
  "record": )" + record + "}";
}

// `modhost render PATCH -q` followed by `rest`, in the test's folder.
RunResult Shell(const TempDir& dir, const std::string& patch, const std::string& rest) {
    return RunCommand(dir, {"sh", "-c",
                            "cd " + ShellWord(dir.Path().string()) + " && " + ShellWord(MODHOST_BINARY) +
                                " render " + ShellWord(patch) + " -q " + rest});
}

TEST(RenderStreamLengths, ReadersOfPipesSeeTheTrueLengthWithoutAWarning) {
    for (const char* tool : {"sox", "soxi", "flac", "metaflac"})
        if (!Installed(tool)) GTEST_FAIL() << tool << " is not installed (project.sh installs it)";
    TempDir dir;
    const std::string patch = dir.Write("patch.json", Patch()).string();
    const struct {
        const char* what;
        const char* pipeline;  // after `modhost render PATCH -q`
        const char* expected;  // on stdout
    } cases[] = {
        {"WAV into sox", "-o - | sox - -n stat 2>&1", "Samples read:              4000"},
        {"WAV into soxi", "-o - | soxi -s -", "2000"},
        {"24-bit WAV into soxi", "--bits 24 -o - | soxi -s -", "2000"},
        {"AU into sox", "-t au -o - | sox - -n stat 2>&1", "Samples read:              4000"},
        {"FLAC on a pipe", "-t flac -o - | cat >piped.flac && metaflac --show-total-samples piped.flac", "2000"},
        // flac notes the MD5 left unset, as for what `flac -c` writes to a pipe.
        {"FLAC on a pipe, decoded", "-t flac -o - | flac -d -s -c - 2>/dev/null | soxi -s -", "2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The AU header sox could not always find: every run must read.
        for (int run = 0; run < 5; ++run) {
            const RunResult result = Shell(dir, patch, c.pipeline);
            EXPECT_EQ(result.exit_code, 0) << result.err;
            EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
            EXPECT_EQ(result.out.find("WARN"), std::string::npos) << result.out;
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(RenderStreamLengths, SoxiReadsTheLengthFromAFifo) {
    if (!Installed("soxi")) GTEST_FAIL() << "soxi is not installed (project.sh installs it)";
    TempDir dir;
    const std::string patch = dir.Write("patch.json", Patch()).string();
    ASSERT_EQ(mkfifo((dir.Path() / "fifo.wav").c_str(), 0600), 0);
    // The shell opens the FIFO for soxi, waiting for the render to open it too. soxi stops
    // reading after the header: the render then fails that output, which is its business.
    const std::string fifo = ShellWord((dir.Path() / "fifo.wav").string());
    const RunResult result = RunCommand(
        dir, {"sh", "-c",
              ShellWord(MODHOST_BINARY) + " render " + ShellWord(patch) + " -q -o " + fifo +
                  " 2>/dev/null & soxi -s - <" + fifo + "; wait"});
    EXPECT_EQ(result.out, "2000\n") << result.err;
}

// flac reads the WAV files of every sample type without a warning, from a file and a pipe.
TEST(RenderStreamLengths, FlacTakesTheWavFilesWithoutAWord) {
    if (!Installed("flac")) GTEST_FAIL() << "flac is not installed (project.sh installs it)";
    TempDir dir;
    for (const char* record : {R"(["p.Level"])", R"(["p.Level", "p.Level"])"}) {
        const std::string patch = dir.Write("patch.json", Patch(record)).string();
        for (const char* bits : {"16", "24"}) {
            SCOPED_TRACE(std::string(record) + " " + bits);
            const std::string as = std::string("--bits ") + bits;
            const RunResult file = Shell(dir, patch, as + " -o out.wav && flac -f -o out.flac out.wav 2>&1");
            EXPECT_EQ(file.exit_code, 0);
            EXPECT_EQ(file.out.find("WARNING"), std::string::npos) << file.out;
            const RunResult piped = Shell(dir, patch, as + " -o - | flac -f -o piped.flac - 2>&1");
            EXPECT_EQ(piped.exit_code, 0);
            EXPECT_EQ(piped.out.find("WARNING"), std::string::npos) << piped.out;
        }
    }
}

// -t and extensions in any case, as sox and ffmpeg take them.
TEST(RenderStreamLengths, TypesAndExtensionsInAnyCase) {
    TempDir dir;
    const std::string patch = dir.Write("patch.json", Patch()).string();
    for (const char* options : {"-t WAV -o a.out", "-t Flac -o b.out", "-o c.WAV", "-o d.Flac", "-t AU -o -"}) {
        SCOPED_TRACE(options);
        const RunResult result = Shell(dir, patch, std::string(options) + " >/dev/null");
        EXPECT_EQ(result.exit_code, 0) << result.err;
    }
}

}  // namespace
