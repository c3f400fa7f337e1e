// Outputs that are not plain files: links, FIFOs and stdout are written through, never replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "host/patch/file.h"
#include "host/render/render.h"
#include "tests/support/render_command.h"
#include "tests/support/wav_file.h"

namespace {

using render_test::ReadText;
using render_test::ReadWav;
using render_test::RunRender;
using render_test::TempDir;

namespace fs = std::filesystem;

const std::string kPatch = std::string(R"({
  "sample_rate": 1000,
  "block_size": 16,
  "duration": 300,
  "modules": [{"name": "p", "path": ")") +
                           PATCH_PROBE_PATH + R"(", "values": {"In": "1.5V"}}],
  "automation": [{"pin": "p.In", "ramp": [50, 250], "to": "-2V"}],
  "record": ["p.Out", "p.Level"]
})";

// Reads a FIFO to its end on a thread of its own, as the program at its other end would.
class FifoReader {
public:
    explicit FifoReader(fs::path path) : m_path(std::move(path)) {
        mkfifo(m_path.c_str(), 0600);
        m_thread = std::thread([this] { m_text = ReadText(m_path); });
    }
    // Ends the reader even when nothing ever opened the FIFO for writing.
    std::string Take() {
        const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        m_thread.join();
        return m_text;
    }
    ~FifoReader() {
        if (m_thread.joinable()) Take();
    }

private:
    fs::path m_path;
    std::thread m_thread;
    std::string m_text;
};

modhost::Recording Expected(const fs::path& patch) {
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(patch.string());
    loaded.Open();
    return modhost::Render(*loaded.patch, loaded.length);
}

// The way /dev/stdout is a link to the pipe a shell set up: here a link to a FIFO in the folder.
TEST(RenderStreams, LinkToAFifoIsWrittenThroughAndStaysALink) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", kPatch);
    FifoReader sound_reader(dir.Path() / "sound_fifo");
    FifoReader csv_reader(dir.Path() / "csv_fifo");
    fs::create_symlink("sound_fifo", dir.Path() / "stdout.flac");
    fs::create_symlink("csv_fifo", dir.Path() / "stdout.csv");
    const auto result = RunRender(dir, {patch.string(), "-o", (dir.Path() / "stdout.flac").string(), "--csv",
                                        (dir.Path() / "stdout.csv").string()});
    const std::string flac = sound_reader.Take();
    const std::string csv = csv_reader.Take();
    ASSERT_EQ(result.exit_code, 0) << result.err;

    EXPECT_TRUE(fs::is_symlink(dir.Path() / "stdout.flac"));
    EXPECT_TRUE(fs::is_fifo(dir.Path() / "sound_fifo"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "stdout.csv"));
    EXPECT_TRUE(fs::is_fifo(dir.Path() / "csv_fifo"));
    const auto copy = dir.Write("copy.flac", flac);
    const auto sound = ReadWav(copy);
    const modhost::Recording expected = Expected(patch);
    ASSERT_EQ(sound.frames.size(), 600u);
    for (int64_t k = 0; k < 300; ++k)
        ASSERT_NEAR(sound.frames[k * 2 + 1], expected.channels[1].samples[k], 1.0 / 8388608) << k;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 301);
    EXPECT_EQ(csv.rfind("time_s,", 0), 0u);
    // No temporary file was made beside either link.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// "-" is stdout, written as WAV with sizes that say "to the end" (or any type -t names); the
// summary moves to stderr.
TEST(RenderStreams, DashIsStdout) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", kPatch);
    const modhost::Recording expected = Expected(patch);
    const struct {
        std::vector<std::string> type;
        int format;
    } cases[] = {
        {{}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"-t", "au"}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {{"-t", "wav", "--bits", "16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::string> args{patch.string(), "-o", "-"};
        args.insert(args.end(), c.type.begin(), c.type.end());
        const auto result = RunRender(dir, args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const auto sound = ReadWav(dir.Path() / "stdout.txt");
        EXPECT_EQ(sound.info.format, c.format);
        ASSERT_EQ(sound.frames.size(), 600u);
        const float tolerance = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 0.0f : 1.0f / 32768;
        for (int64_t k = 0; k < 300; ++k)
            ASSERT_NEAR(sound.frames[2 * k + 1], expected.channels[1].samples[k], tolerance) << k;
        EXPECT_NE(result.err.find("-: 300 samples at 1000 Hz"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.Path() / "-"));
    }
}

// A link to a file: the file it names is replaced whole, the link stays; a link to nothing yet
// creates the file it names.
TEST(RenderStreams, LinkToAFileWritesItsTarget) {
    TempDir dir;
    const auto patch = dir.Write("patch.json", kPatch);
    fs::create_directory(dir.Path() / "data");
    dir.Write("data/old.csv", "old contents\n");
    fs::create_symlink("data/old.csv", dir.Path() / "existing.csv");
    fs::create_symlink("data/new.wav", dir.Path() / "dangling.wav");
    const auto result = RunRender(dir, {patch.string(), "--csv", (dir.Path() / "existing.csv").string(), "-o",
                                        (dir.Path() / "dangling.wav").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "existing.csv"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.wav"));
    const std::string csv = ReadText(dir.Path() / "data/old.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 301);
    EXPECT_EQ(ReadWav(dir.Path() / "data/new.wav").info.frames, 300);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "data"), fs::directory_iterator()), 2);
}

}  // namespace
