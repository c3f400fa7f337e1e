// PNG plots: a generated gnuplot script over a data file of per-column envelopes.
#include "host/render_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

extern char** environ;

namespace modhost {

namespace {

// Beyond this many samples in the window each column is drawn as a band from its minimum to
// its maximum: an audio-rate signal over seconds would otherwise be millions of segments.
constexpr int64_t kMaxPoints = 4000;
constexpr int64_t kColumns = 2000;
constexpr int kWidth = 1200;
constexpr int kPanelHeight = 220;
constexpr double kVoltsPerSample = 10.0;

// A file in the temporary folder that is removed again when this goes away.
class ScratchFile {
public:
    explicit ScratchFile(const char* stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) throw RenderError(std::string("cannot create a temporary file: ") + std::strerror(errno));
        close(fd);
        m_path = name.data();
    }
    ~ScratchFile() { std::remove(m_path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A text as a gnuplot single-quoted string, in which only the quote itself needs escaping.
std::string GnuplotQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// Writes one data block per channel; returns each channel's range in volts.
std::vector<Range> WriteData(const Recording& recording, int64_t start, int64_t end, std::ostream& out) {
    std::vector<Range> ranges;
    const double rate = recording.sample_rate;
    const int64_t span = end - start;
    for (const Channel& channel : recording.channels) {
        Range& range = ranges.emplace_back();
        const float* samples = channel.samples.data();
        if (span <= kMaxPoints) {
            for (int64_t k = start; k < end; ++k) {
                const double volts = samples[k] * kVoltsPerSample;
                range.Add(volts);
                out << static_cast<double>(k) / rate << ' ';
                if (std::isfinite(volts)) out << volts << '\n'; else out << "NaN\n";
            }
        } else {
            for (int64_t column = 0; column < kColumns; ++column) {
                const int64_t first = start + span * column / kColumns;
                // Reaching one sample into the next column keeps the band free of gaps
                // where the signal crosses a column edge.
                const int64_t last = std::min(end, start + span * (column + 1) / kColumns + 1);
                Range bucket;
                for (int64_t k = first; k < last; ++k) bucket.Add(samples[k] * kVoltsPerSample);
                if (bucket.low > bucket.high) continue;
                range.Add(bucket.low);
                range.Add(bucket.high);
                out << static_cast<double>(first) / rate << ' ' << bucket.low << ' ' << bucket.high << '\n';
            }
        }
        out << "\n\n";
    }
    return ranges;
}

std::string Script(const Recording& recording, const std::vector<Range>& ranges, const std::string& data,
                   const std::string& png, double t0, double t1, bool envelope) {
    const int panels = static_cast<int>(recording.channels.size());
    std::ostringstream s;
    s << "set terminal pngcairo size " << kWidth << "," << std::max(300, 60 + kPanelHeight * panels)
      << " font 'sans,9'\n"
      << "set output " << GnuplotQuoted(png) << "\n"
      << "set multiplot layout " << panels << ",1\n"
      << "set grid\nunset key\nset ylabel 'V'\n"
      << "set xrange [" << t0 << ":" << t1 << "]\n";
    for (int k = 0; k < panels; ++k) {
        const Channel& channel = recording.channels[k];
        double low = ranges[k].low, high = ranges[k].high;
        if (!(low <= high)) low = high = 0.0;  // nothing finite to show
        const double margin = high - low > 1e-9 ? 0.05 * (high - low) : 1.0;
        s << "set yrange [" << low - margin << ":" << high + margin << "]\n"
          << "set title " << GnuplotQuoted(channel.label + "   (" + channel.module + ")") << " noenhanced\n";
        if (k == panels - 1) s << "set xlabel 'time (s)'\n";
        const std::string source = GnuplotQuoted(data) + " index " + std::to_string(k);
        // The band's edges are drawn too, so a signal that barely moves still shows as a line.
        if (envelope)
            s << "plot " << source << " using 1:2:3 with filledcurves fc rgb '#1f4e9c', " << source
              << " using 1:2 with lines lw 1 lc rgb '#1f4e9c', " << source
              << " using 1:3 with lines lw 1 lc rgb '#1f4e9c'\n";
        else
            s << "plot " << source << " using 1:2 with lines lw 1 lc rgb '#1f4e9c'\n";
    }
    s << "unset multiplot\n";
    return s.str();
}

// Runs gnuplot on a script; its complaints are kept for the error message.
void RunGnuplot(const std::string& script) {
    ScratchFile messages("modhost-gnuplot-log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    std::string program = "gnuplot";
    std::vector<char*> argv{program.data(), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw RenderError(std::string("cannot run gnuplot (install gnuplot-nox): ") + std::strerror(error));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::ifstream log(messages.Path());
    std::string first_line;
    std::getline(log, first_line);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw RenderError("cannot run gnuplot (install gnuplot-nox)");
    throw RenderError("gnuplot failed" + (first_line.empty() ? std::string() : ": " + first_line));
}

}  // namespace

void WritePlot(const Recording& recording, const std::string& png_path, int64_t start, int64_t end) {
    start = std::clamp<int64_t>(start, 0, recording.Length());
    end = std::clamp<int64_t>(end, start, recording.Length());
    if (end <= start) throw RenderError("the plot window holds no samples");
    ScratchFile data("modhost-plot-data");
    ScratchFile script("modhost-plot-script");
    std::vector<Range> ranges;
    {
        std::ofstream out(data.Path());
        out.precision(9);
        ranges = WriteData(recording, start, end, out);
        if (!out.flush()) throw RenderError("cannot write the plot's data to " + data.Path());
    }
    {
        std::ofstream out(script.Path());
        out.precision(9);
        const double rate = recording.sample_rate;
        out << Script(recording, ranges, data.Path(), png_path, start / rate, end / rate, end - start > kMaxPoints);
        if (!out.flush()) throw RenderError("cannot write the plot's script to " + script.Path());
    }
    RunGnuplot(script.Path());
}

}  // namespace modhost
