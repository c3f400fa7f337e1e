// The plot's gnuplot script, caught by a stand-in gnuplot: what a reader of the PNG is told.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/render/plot.h"
#include "tests/support/render_command.h"

namespace {

using render_test::ReadText;
using render_test::TempDir;

// Runs WritePlot with a gnuplot that keeps its script, and returns the script.
std::string PlotScript(const TempDir& dir, const modhost::PlotEnvelope& envelope, const modhost::PlotLabels& labels) {
    std::filesystem::create_directory(dir.Path() / "bin");
    const auto gnuplot =
        dir.Write("bin/gnuplot", "#!/bin/sh\n/bin/cp \"$1\" \"" + (dir.Path() / "script.gp").string() + "\"\n");
    std::filesystem::permissions(gnuplot, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (dir.Path() / "bin").c_str(), 1);
    modhost::WritePlot(envelope, labels, (dir.Path() / "out.png").string());
    setenv("PATH", path.c_str(), 1);
    return ReadText(dir.Path() / "script.gp");
}

TEST(RenderPlotScript, SaysWhatIsNotDrawnAndMarksTheChanges) {
    // Channel 0: three NaN and one infinity among ordinary samples; channel 1: only NaN.
    std::vector<float> some(100), none(100, std::nanf(""));
    for (int k = 0; k < 100; ++k) some[k] = 0.01f * static_cast<float>(k);
    some[10] = some[20] = some[30] = std::nanf("");
    some[40] = -INFINITY;
    modhost::PlotEnvelope envelope(2, 0, 100, false);
    const float* channels[] = {some.data(), none.data()};
    envelope.Write(channels, 100);
    const modhost::PlotLabels labels{
        "patch.json", "What the patch is about.", {{"a.Out", "A"}, {"b.Out", "B"}}, {25, 70, 500}, 1000.0};
    TempDir dir;
    const std::string script = PlotScript(dir, envelope, labels);

    EXPECT_NE(script.find("'patch.json'"), std::string::npos) << script;
    EXPECT_NE(script.find("'What the patch is about.'"), std::string::npos) << script;
    EXPECT_NE(script.find("a.Out   (A)   [not drawn: 3 NaN 1 infinite]"), std::string::npos) << script;
    EXPECT_NE(script.find("b.Out   (B)   [not drawn: 100 NaN]"), std::string::npos) << script;
    EXPECT_NE(script.find("no finite sample to draw"), std::string::npos) << script;
    // The changes inside the window are marked, the one after it is not.
    EXPECT_NE(script.find("from 0.025, graph 0"), std::string::npos) << script;
    EXPECT_NE(script.find("from 0.07, graph 0"), std::string::npos) << script;
    EXPECT_EQ(script.find("from 0.5, graph 0"), std::string::npos) << script;
    // One set of left and right margins for the page, so the panels line up.
    EXPECT_EQ(script.find("set lmargin"), script.rfind("set lmargin")) << script;
    EXPECT_EQ(script.find("set rmargin"), script.rfind("set rmargin")) << script;
}

}  // namespace
