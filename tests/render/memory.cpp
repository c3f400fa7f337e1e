// A render streams its blocks to its outputs: its peak memory does not grow with its length.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include "tests/support/render_command.h"

namespace {

using render_test::StartRender;
using render_test::TempDir;

// Peak resident memory in kilobytes of one render of the one-pin patch.
long PeakKilobytes(const std::string& seconds) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", std::string(R"({"sample_rate": 48000, "block_size": 64,
  "duration": ")") + seconds + R"(", "modules": [{"name": "p", "path": ")" +
                                                   PATCH_PROBE_PATH + R"("}], "record": ["p.Out"]})");
    // No plot: the peak of the process waited for includes gnuplot's, which would hide it.
    const pid_t pid = StartRender(dir, {patch.string(), "-o", (dir.Path() / "out.wav").string(), "-q"});
    if (pid <= 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Ten times the length adds 35 MB of samples: a render that kept them would show it.
TEST(RenderMemory, PeakDoesNotGrowWithTheLength) {
    const long short_render = PeakKilobytes("20s");
    const long long_render = PeakKilobytes("200s");
    ASSERT_GT(short_render, 0);
    ASSERT_GT(long_render, 0);
    EXPECT_LT(long_render - short_render, 8 * 1024) << short_render << " kB against " << long_render << " kB";
}

}  // namespace
