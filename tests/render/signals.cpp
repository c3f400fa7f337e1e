// SIGINT and SIGTERM during a render remove its temporary files and end it with 130 and 143.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "tests/support/render_command.h"

namespace {

using render_test::StartRender;
using render_test::TempDir;

namespace fs = std::filesystem;

int TemporaryFiles(const TempDir& dir) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
}

TEST(RenderSignals, RemoveTemporaryFilesAndExitWith128PlusTheSignal) {
    for (const auto& [signal_number, exit_code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        // Far longer than the test waits: the signal always lands in the middle of the render.
        const auto patch = dir.Write("patch.json", std::string(R"({"sample_rate": 48000, "duration": "40000s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH +
                                                       R"("}], "record": ["p.Out"]})");
        dir.Write("old.csv", "kept\n");
        const pid_t pid = StartRender(
            dir, {patch.string(), "-o", (dir.Path() / "out.wav").string(), "--csv", (dir.Path() / "old.csv").string()});
        ASSERT_GT(pid, 0);
        for (int wait = 0; wait < 1000 && TemporaryFiles(dir) < 2; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(TemporaryFiles(dir), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(pid, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), exit_code);
        EXPECT_EQ(TemporaryFiles(dir), 0);
        EXPECT_FALSE(fs::exists(dir.Path() / "out.wav"));
        EXPECT_EQ(render_test::ReadText(dir.Path() / "old.csv"), "kept\n");
    }
}

}  // namespace
