// A plot window reaching past the end of the render is cut to the render, in the summary
// and in the plot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/render_command.h"

namespace {

using render_test::TempDir;

TEST(RenderPlotWindow, AWindowPastTheEndIsCutToTheRender) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "bin");
    // A gnuplot that keeps the script it was given, so the plot's span can be read.
    const auto script = dir.Path() / "script.gp";
    const auto gnuplot = dir.Write("bin/gnuplot", "#!/bin/sh\ncp \"$1\" " + render_test::ShellWord(script.string()) + "\n");
    std::filesystem::permissions(gnuplot, std::filesystem::perms::owner_all);
    const auto png = dir.Path() / "out.png";
    // The demo lasts 4 s at 48 kHz.
    const render_test::RunResult result =
        render_test::RunRender(dir, {std::string(PATCHES_DIR) + "/demo.json", "--plot", png.string(), "--plot-window", "0:10s"},
                               "PATH=" + (dir.Path() / "bin").string() + ":$PATH");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find(png.string() + ": 192000 samples (0s to 4s) at 48000 Hz;"), std::string::npos)
        << result.out;
    EXPECT_NE(render_test::ReadText(script).find("set xrange [0:4]\n"), std::string::npos);
}

}  // namespace
