// Paths `modhost render` is given that it must refuse before rendering, leaving every file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/support/render_command.h"

namespace {

using render_test::ReadText;
using render_test::RunRender;
using render_test::TempDir;

namespace fs = std::filesystem;

// A patch of 100 samples at 1000 Hz that both tests write out as patch.json. It has to be valid
// itself, so that a refusal comes from the paths or options of the case. The gnuplot test also
// compares this text with what is left on disk.
const std::string kPatch = std::string(R"({
  "sample_rate": 1000,
  "duration": 100,
  "modules": [{"name": "p", "path": ")") + PATCH_PROBE_PATH + R"("}],
  "record": ["p.Out"]
})";

// One row of the table. The rows fill it by position, so the order of the fields matters, and a
// new field has to go last with a default, as patch_path does, for the existing rows to keep their
// meaning.
struct PathCase {
    const char* name;
    // Runs after patch.json is written and before the first snapshot, so whatever it creates
    // belongs to the state the render must preserve.
    std::function<void(const TempDir&)> setup;
    // A function, since the paths lie in a temporary folder that exists only once the test runs.
    std::function<std::vector<std::string>(const TempDir&)> args;  // after the patch path
    int exit_code;
    // Each piece is searched for on its own, so their order is not checked, and the temporary
    // folder's name can be left out between them.
    std::vector<std::string> message;  // pieces the one-line message must hold
    std::function<std::string(const TempDir&)> patch_path = {};  // default: the patch written
};

// Only joins the path and creates nothing, so it also serves for names that must not exist, such
// as "no/out.png".
std::string In(const TempDir& dir, const char* name) { return (dir.Path() / name).string(); }

// Every row expects exit code 2, where a missing gnuplot gives 1. In same_file_through_a_link the
// link points to an out.csv that does not exist yet, so the clash has to be found without either
// output being there.
std::vector<PathCase> Cases() {
    // Setup is called without a check, and calling an empty std::function throws, so rows with
    // nothing to prepare pass this instead.
    const auto nothing = [](const TempDir&) {};
    return {
        {"same_file_twice", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav"), "--csv", In(d, "out.wav")}; }, 2,
         {"--csv ", "the same file as -o "}},
        {"same_file_through_a_link",
         [](const TempDir& d) { fs::create_symlink("out.csv", d.Path() / "link.csv"); },
         [](const TempDir& d) { return std::vector<std::string>{"--csv", In(d, "out.csv"), "--plot", In(d, "link.csv")}; },
         2, {"--csv ", "the same file as --plot "}},
        {"output_is_the_patch", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"--csv", In(d, "patch.json")}; }, 2,
         {"--csv ", "that is the patch file"}},
        {"two_outputs_on_stdout", nothing, [](const TempDir&) { return std::vector<std::string>{"-o", "-", "--csv", "-"}; },
         2, {"--csv -: the same file as -o -"}},
        {"patch_is_a_folder", nothing, [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav")}; },
         2, {"not a regular file"}, [](const TempDir& d) { return d.Path().string(); }},
        // Refused without waiting for a writer to appear.
        {"patch_is_a_fifo", [](const TempDir& d) { mkfifo(In(d, "fifo.json").c_str(), 0600); },
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav")}; }, 2, {"not a regular file"},
         [](const TempDir& d) { return In(d, "fifo.json"); }},
        // A sparse file: the size is refused before anything is read.
        {"patch_too_large",
         [](const TempDir& d) {
             // The temporary stream creates the file and closes it at the end of the statement;
             // resize_file needs it to exist.
             std::ofstream(d.Path() / "huge.json");
             // 64 << 20 is 67108864 bytes, so this is one byte over 64 MB.
             fs::resize_file(d.Path() / "huge.json", (64u << 20) + 1);
         },
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav")}; }, 2, {"larger than", "64 MB"},
         [](const TempDir& d) { return In(d, "huge.json"); }},
        {"unknown_extension", nothing, [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.mp9")}; },
         2, {"unknown sound file extension \".mp9\""}},
        {"bits_the_format_cannot_store", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.flac"), "--bits", "32"}; }, 2,
         {"--bits 32: a FLAC file cannot store 32-bit floats"}},
        {"bits_without_a_sound_file", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"--csv", In(d, "out.csv"), "--bits", "16"}; }, 2,
         {"--bits"}},
        {"rate_a_header_cannot_hold", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav"), "--rate", "0.5"}; }, 2,
         {"0.5 Hz cannot be stored exactly"}},
        // No reader is waiting: the refusal comes before the FIFO is opened.
        {"seeking_format_on_a_fifo", [](const TempDir& d) { mkfifo(In(d, "fifo.aiff").c_str(), 0600); },
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "fifo.aiff")}; }, 2,
         {"an AIFF file is finished by seeking back", "-t wav, flac, au or raw"}},
        {"existing_file_under_no_clobber", [](const TempDir& d) { d.Write("old.wav", "old"); },
         [](const TempDir& d) { return std::vector<std::string>{"--csv", In(d, "new.csv"), "-o", In(d, "old.wav"), "-n"}; },
         2, {"-o ", "old.wav: the file exists, and --no-clobber keeps it"}},
        {"type_without_a_sound_file", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"--csv", In(d, "out.csv"), "-t", "flac"}; }, 2,
         {"-t: there is no sound file"}},
        {"folder_that_is_missing", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "out.wav"), "--plot", In(d, "no/out.png")}; },
         2, {"--plot: cannot write ", "no/out.png"}},
        {"output_is_a_folder", [](const TempDir& d) { fs::create_directory(d.Path() / "folder"); },
         [](const TempDir& d) { return std::vector<std::string>{"-o", In(d, "folder") + "/"}; }, 2,
         {"folder/: it is a folder"}},
        {"nothing_to_write", nothing, [](const TempDir&) { return std::vector<std::string>{}; }, 2, {"nothing to write"}},
        {"null_with_an_output", nothing,
         [](const TempDir& d) { return std::vector<std::string>{"--null", "-o", In(d, "out.wav")}; }, 2, {"--null"}},
    };
}

// Every file the case left in the folder, with its kind and contents, to compare before and after.
std::string Snapshot(const TempDir& dir) {
    std::string text;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        // RunRender leaves these two in the same folder, so they would differ between the
        // snapshots although the render kept its promise.
        if (name == "stdout.txt" || name == "stderr.txt") continue;
        // The link test comes first because the other two follow links: a link to a folder would
        // otherwise be listed as a folder.
        text += name + (entry.is_symlink() ? " link" : entry.is_fifo() ? " fifo" : entry.is_directory() ? " dir" : "");
        // Contents are read only from small regular files: old.wav gives "old.wav old", while
        // huge.json is listed by name alone. A FIFO must not be opened here, as reading it would
        // wait for a writer.
        if (entry.is_regular_file() && !entry.is_symlink() && entry.file_size() < 4096) text += " " + ReadText(entry);
        text += "\n";
    }
    return text;
}

TEST(RenderOutputPaths, EachIsRefusedBeforeRenderingAndChangesNothing) {
    for (const PathCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no file of one case can cause or hide the refusal of
        // the next.
        TempDir dir;
        dir.Write("patch.json", kPatch);
        c.setup(dir);
        const std::string before = Snapshot(dir);
        // An empty patch_path tests false, and the case then uses the patch.json written above.
        std::vector<std::string> args{c.patch_path ? c.patch_path(dir) : In(dir, "patch.json")};
        for (const std::string& arg : c.args(dir)) args.push_back(arg);
        const auto result = RunRender(dir, args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        // Exactly one newline: the refusal is a single line, with no second error or usage text
        // after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // rfind from position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(result.err.rfind("modhost render: ", 0), 0u) << result.err;
        for (const std::string& piece : c.message) EXPECT_NE(result.err.find(piece), std::string::npos) << result.err;
        // Catches a created output, a leftover temporary file and a changed small file alike.
        EXPECT_EQ(Snapshot(dir), before);
        EXPECT_EQ(result.out, "");
    }
}

// gnuplot is looked for before the render, so its absence costs no render and leaves no file.
TEST(RenderOutputPaths, MissingGnuplotIsFoundBeforeRendering) {
    TempDir dir;
    dir.Write("patch.json", kPatch);
    // A PATH naming no real folder hides an installed gnuplot from the render. The sound file is
    // requested too, to show that it is not written either.
    const auto result =
        RunRender(dir, {In(dir, "patch.json"), "-o", In(dir, "out.wav"), "--plot", In(dir, "out.png")}, "PATH=/nonexistent");
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.err.find("gnuplot"), std::string::npos) << result.err;
    // The whole folder in Snapshot's format, name, space, contents and newline: neither out.wav
    // nor out.png may appear. kPatch has to stay under 4096 bytes for its text to be included.
    EXPECT_EQ(Snapshot(dir), "patch.json " + kPatch + "\n");
}

}  // namespace
