// Every output that cannot be written says why, in the system's words: a full device
// (ENOSPC) and a file-size limit (EFBIG), for each kind of output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/render_command.h"

namespace {

using render_test::RunCommand;
using render_test::RunResult;
using render_test::ShellWord;
using render_test::TempDir;

std::string Patch() {
    return std::string(R"({"sample_rate": 48000, "duration": "2s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}], "record": ["p.Out"]})";
}

RunResult Render(const TempDir& dir, const std::string& prefix, const std::string& options) {
    return RunCommand(dir, {"sh", "-c",
                            "cd " + ShellWord(dir.Path().string()) + " && " + prefix + ShellWord(MODHOST_BINARY) +
                                " render patch.json -q " + options});
}

TEST(RenderWriteErrors, AFullDeviceSaysNoSpaceLeft) {
    TempDir dir;
    dir.Write("patch.json", Patch());
    for (const char* options : {"-o /dev/full", "-t flac -o /dev/full", "-t au -o /dev/full", "-t raw -o /dev/full",
                                "--bits 16 -o /dev/full", "--csv /dev/full", "--plot /dev/full"}) {
        SCOPED_TRACE(options);
        const RunResult result = Render(dir, "", options);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "modhost render: /dev/full: not written: cannot write /dev/full: No space left on device\n");
    }
}

// ulimit -f counts blocks of 512 bytes in sh: one block, less than any of these files
// (the FLAC file of this ramp is the smallest, about 1200 bytes).
TEST(RenderWriteErrors, AFileSizeLimitSaysFileTooLarge) {
    TempDir dir;
    dir.Write("patch.json", Patch());
    for (const char* name : {"out.wav", "out.flac", "out.aiff", "out.w64", "out.au", "out.raw"}) {
        SCOPED_TRACE(name);
        const RunResult result = Render(dir, "ulimit -f 1 && ", std::string("-o ") + name);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, std::string("modhost render: ") + name + ": not written: cannot write " + name +
                                  ": File too large\n");
    }
    const RunResult csv = Render(dir, "ulimit -f 1 && ", "--csv out.csv");
    EXPECT_EQ(csv.err, "modhost render: out.csv: not written: cannot write out.csv: File too large\n");
    const RunResult plot = Render(dir, "ulimit -f 1 && ", "--plot out.png");
    EXPECT_EQ(plot.exit_code, 1);
    EXPECT_NE(plot.err.find(": File too large\n"), std::string::npos) << plot.err;
}

}  // namespace
