// A signal that would end a render removes its temporary files and keeps the outputs that were there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "host/render/cleanup.h"
#include "host/render/target.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::StartRender;
using render_test::ReadWav;
using render_test::TempDir;
using render_test::TemporaryFiles;

namespace fs = std::filesystem;

// A render of ten seconds at 48 kHz: far more than a pipe buffer or a small file-size limit holds.
std::string TenSecondPatch() {
    return std::string(R"({"sample_rate": 48000, "duration": "10s",
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}], "record": ["p.Out"]})";
}

// Every signal whose default action would end the process, sent from outside.
TEST(RenderSignals, RemoveTemporaryFilesAndExitWith128PlusTheSignal) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(signal_number));
        const int exit_code = 128 + signal_number;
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

// A file-size limit fails the write that crosses it: the render says which output it could
// not write and ends with 1, leaving no temporary file and the earlier files as they were.
TEST(RenderSignals, FileSizeLimitFailsTheOutputsAndKeepsTheOldOnes) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", TenSecondPatch());
    const auto wav = dir.Write("out.wav", "old sound\n"), csv = dir.Write("out.csv", "old rows\n");
    // 200 blocks of 512 bytes: a tenth of the sound file.
    const auto result = render_test::RunRender(dir, {patch.string(), "-o", wav.string(), "--csv", csv.string()},
                                               "ulimit -f 200 &&");
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write " + wav.string() + ": "), std::string::npos) << result.err;
    EXPECT_EQ(TemporaryFiles(dir), 0);
    EXPECT_EQ(render_test::ReadText(wav), "old sound\n");
    EXPECT_EQ(render_test::ReadText(csv), "old rows\n");
}

// A reader of stdout that stops reading ends the render as it ends sox or any filter: by
// SIGPIPE, without a word, leaving no temporary file and no half-written output beside.
TEST(RenderSignals, AClosedStdoutEndsTheRenderQuietlyBySigpipe) {
    // (A plot fits in a pipe's buffer: it is written whole before the reader goes.)
    for (const char* on_stdout : {"-o - --csv out.csv", "-t flac -o - --csv out.csv", "-o out.wav --csv -"}) {
        SCOPED_TRACE(on_stdout);
        TempDir dir;
        const auto patch = dir.Write("patch.json", TenSecondPatch());
        const auto err = dir.Path() / "stderr.txt", code = dir.Path() / "code.txt";
        const std::string command = "cd " + render_test::ShellWord(dir.Path().string()) + " && { " +
                                    render_test::ShellWord(MODHOST_BINARY) + " render " +
                                    render_test::ShellWord(patch.string()) + " " + on_stdout + " 2>" +
                                    render_test::ShellWord(err.string()) + "; echo $? >" +
                                    render_test::ShellWord(code.string()) + "; } | head -c 100 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(render_test::ReadText(code), std::to_string(128 + SIGPIPE) + "\n");
        EXPECT_EQ(render_test::ReadText(err), "");
        EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
        EXPECT_EQ(TemporaryFiles(dir), 0);
    }
}

// A FIFO whose reader goes away fails the output written to it, with the cause, while the
// render completes its other outputs: exit 1, and no temporary file.
TEST(RenderSignals, AClosedFifoFailsOnlyTheOutputWrittenToIt) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", TenSecondPatch());
    const auto fifo = dir.Path() / "fifo.wav", csv = dir.Path() / "out.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = StartRender(dir, {patch.string(), "-o", fifo.string(), "--csv", csv.string()});
    ASSERT_GT(pid, 0);
    {
        std::ifstream reader(fifo, std::ios::binary);
        char head[1000];
        reader.read(head, sizeof head);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = render_test::ReadText(dir.Path() / "stderr.txt");
    EXPECT_NE(err.find("cannot write " + fifo.string() + ": Broken pipe"), std::string::npos) << err;
    std::ifstream rows(csv);
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(rows), std::istreambuf_iterator<char>(), '\n'), 480001);
    EXPECT_EQ(TemporaryFiles(dir), 0);
}


// A signal while gnuplot draws: gnuplot is stopped with the render, the outputs already
// finished (the sound file, the CSV on its FIFO) stay whole, and nothing else is removed,
// not even a file made meanwhile at the name the sound file had while it was being written.
TEST(RenderSignals, WhilePlottingStopsGnuplotAndKeepsTheCommittedOutputs) {
    TempDir dir, bin;
    // A gnuplot that says where it is and then takes its time.
    const auto fake = bin.Write("gnuplot", "#!/bin/sh\necho $$ >" + (bin.Path() / "pid").string() + "\nexec sleep 60\n");
    fs::permissions(fake, fs::perms::owner_all);
    const auto patch = dir.Write("patch.json", TenSecondPatch());
    const auto fifo = dir.Path() / "rows.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (bin.Path().string() + ":" + old_path).c_str(), 1);
    const pid_t pid = StartRender(dir, {patch.string(), "-q", "-o", (dir.Path() / "out.wav").string(), "--csv",
                                        fifo.string(), "--plot", (dir.Path() / "out.png").string()});
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_GT(pid, 0);
    // The render waits for the FIFO's reader with its temporary files made: the sound file's
    // is the one named after it.
    std::string sound_temporary;
    for (int wait = 0; wait < 1000 && sound_temporary.empty(); ++wait) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().starts_with("out.wav.tmp-")) sound_temporary = entry.path().string();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(sound_temporary.empty());
    std::ifstream reader(fifo);
    const auto rows = std::count(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>(), '\n');
    EXPECT_EQ(rows, 480001);
    for (int wait = 0; wait < 1000 && !fs::exists(bin.Path() / "pid"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pid is written just before the exec
    const pid_t gnuplot = std::stoi(render_test::ReadText(bin.Path() / "pid"));
    std::ofstream(sound_temporary) << "made meanwhile\n";
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // gnuplot, now a child of init, is gone once it has been reaped.
    bool stopped = false;
    for (int wait = 0; wait < 500 && !stopped; ++wait) {
        const std::string state = render_test::ReadText("/proc/" + std::to_string(gnuplot) + "/stat");
        stopped = state.empty() || state.find(") Z") != std::string::npos;
        if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(stopped) << "gnuplot " << gnuplot << " still runs";
    if (!stopped) kill(gnuplot, SIGKILL);
    EXPECT_EQ(render_test::ReadText(sound_temporary), "made meanwhile\n");
    fs::remove(sound_temporary);
    EXPECT_EQ(TemporaryFiles(dir), 0);
    EXPECT_EQ(ReadWav(dir.Path() / "out.wav").frames.size(), 480000u);
    EXPECT_FALSE(fs::exists(dir.Path() / "out.png"));
}

// The clean-up table has room for a handful of files at a time: outputs that are finished or
// given up leave it, so after many more than it holds a new output is still removed by a signal.
TEST(RenderSignals, OutputsLeaveTheCleanupTableWhenDone) {
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        modhost::InstallSignalCleanup();
        // 35 committed and 35 given up, each kind more than the table holds, all kept alive
        // so that none of their paths' memory is used again.
        std::vector<std::unique_ptr<modhost::OutputTarget>> done;
        for (int k = 0; k < 70; ++k) {
            auto& target = done.emplace_back(
                std::make_unique<modhost::OutputTarget>((dir.Path() / ("out" + std::to_string(k) + ".txt")).string()));
            target->Open();
            if (k % 2 == 0)
                target->Commit();
            else
                target->Discard();
        }
        modhost::OutputTarget last((dir.Path() / "last.txt").string());
        last.Open();
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(TemporaryFiles(dir), 0);
    EXPECT_TRUE(fs::exists(dir.Path() / "out68.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out69.txt"));
}

}  // namespace
