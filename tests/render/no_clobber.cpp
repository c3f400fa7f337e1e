// -n holds to the end: a file that appears at an output's path while the render runs stays,
// and of two -n renders to one name one wins and the other fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/render_command.h"

namespace {

using render_test::ReadText;
using render_test::StartRender;
using render_test::TempDir;
using render_test::TemporaryFiles;

namespace fs = std::filesystem;

std::string Patch() {
    return std::string(R"({"sample_rate": 8000, "duration": "1s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}], "record": ["p.Out"]})";
}

// Reads a FIFO to its end: the render writing its CSV there runs until then.
void Drain(const fs::path& fifo) {
    std::ifstream reader(fifo, std::ios::binary);
    std::string rest((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
}

struct Finished {
    int exit_code = -1;
    std::string err;
};

// A render held at the start by its CSV FIFO until the FIFO is read to its end.
Finished RenderHeld(const TempDir& run_dir, const std::vector<std::string>& args, const fs::path& fifo) {
    const pid_t pid = StartRender(run_dir, args);
    if (pid <= 0) return {};
    Drain(fifo);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(run_dir.Path() / "stderr.txt")};
}

TEST(RenderNoClobber, AFileThatAppearsDuringTheRenderStays) {
    TempDir dir, run;
    const auto patch = dir.Write("patch.json", Patch());
    const fs::path out = dir.Path() / "out.wav", fifo = dir.Path() / "rows.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = StartRender(run, {patch.string(), "-q", "-n", "-o", out.string(), "--csv", fifo.string()});
    ASSERT_GT(pid, 0);
    // The render has looked for out.wav and now waits for the FIFO's reader.
    for (int wait = 0; wait < 1000 && TemporaryFiles(dir) == 0; ++wait) usleep(10000);
    dir.Write("out.wav", "made meanwhile\n");
    Drain(fifo);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadText(out), "made meanwhile\n");
    const std::string err = ReadText(run.Path() / "stderr.txt");
    EXPECT_EQ(err, "modhost render: " + out.string() + ": not written: cannot write " + out.string() +
                       ": a file appeared there during the render, and --no-clobber keeps it\n");
    EXPECT_EQ(TemporaryFiles(dir), 0);
}

TEST(RenderNoClobber, OfTwoRendersToOneNameOneWins) {
    TempDir dir, first_run, second_run;
    const auto patch = dir.Write("patch.json", Patch());
    const fs::path out = dir.Path() / "out.wav", first_fifo = dir.Path() / "a.csv",
                   second_fifo = dir.Path() / "b.csv";
    ASSERT_EQ(mkfifo(first_fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(second_fifo.c_str(), 0600), 0);
    // Both start, and both find no out.wav, before either finishes; the second is shorter,
    // so the file tells which one wrote it.
    const pid_t second = StartRender(second_run, {patch.string(), "-q", "-n", "--seconds", "0.5", "-o",
                                                  out.string(), "--csv", second_fifo.string()});
    ASSERT_GT(second, 0);
    for (int wait = 0; wait < 1000 && TemporaryFiles(dir) == 0; ++wait) usleep(10000);
    const Finished first = RenderHeld(first_run, {patch.string(), "-q", "-n", "-o", out.string(), "--csv",
                                                  first_fifo.string()}, first_fifo);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    const auto won = fs::file_size(out);
    Drain(second_fifo);
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadText(second_run.Path() / "stderr.txt").find("--no-clobber keeps it"), std::string::npos);
    EXPECT_EQ(fs::file_size(out), won);
    EXPECT_EQ(TemporaryFiles(dir), 0);
}

}  // namespace
