// modhost render: a patch file rendered to a WAV file, and on request a plot and a CSV file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "host/patch_file.h"
#include "host/render.h"
#include "host/render_csv.h"
#include "host/render_file.h"
#include "host/render_plot.h"
#include "host/render_wav.h"
#include "host/signal_check.h"
#include "tools/commands.h"
#include "tools/patch_options.h"

namespace modhost::tool {

namespace {

struct RenderOptions {
    PatchOptions input;
    std::string wav;
    std::string plot;
    std::string plot_window;
    std::string csv;
};

// A bar on stderr, drawn only on a terminal and only once a render looks like it will take
// more than about a second, so short renders and redirected runs stay quiet.
class ProgressBar {
public:
    ProgressBar() : m_enabled(isatty(STDERR_FILENO) != 0), m_start(Clock::now()), m_last(m_start) {}

    void Update(int64_t done, int64_t total) {
        if (!m_enabled) return;
        const auto now = Clock::now();
        const double elapsed = Seconds(now - m_start);
        if (done < total && Seconds(now - m_last) < 0.1) return;
        const double projected = done > 0 ? elapsed * static_cast<double>(total) / static_cast<double>(done) : 0.0;
        if (!m_shown && (elapsed < 0.25 || projected < 1.0) && elapsed < 1.0) return;
        m_shown = true;
        m_last = now;
        constexpr int kWidth = 40;
        const int filled = static_cast<int>(kWidth * done / total);
        std::fprintf(stderr, "\rrendering [%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), static_cast<int>(100 * done / total));
        std::fflush(stderr);
    }

    ~ProgressBar() {
        if (m_shown) std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    bool m_enabled;
    bool m_shown = false;
    Clock::time_point m_start;
    Clock::time_point m_last;
};

// "START:END" in patch time syntax, either side may be left out.
std::pair<int64_t, int64_t> ParseWindow(const std::string& text, double rate, int64_t length) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw PatchError("--plot-window: expected START:END, for example 1s:1.5s");
    const std::string first = text.substr(0, colon);
    const std::string second = text.substr(colon + 1);
    try {
        const int64_t start = first.empty() ? 0 : ParseTime(first, rate);
        const int64_t end = second.empty() ? length : ParseTime(second, rate);
        if (start >= length) throw PatchError("the window starts after the render ends");
        if (end <= start) throw PatchError("the window must end after it starts");
        return {start, std::min(end, length)};
    } catch (const PatchError& error) {
        throw PatchError("--plot-window " + text + ": " + error.what());
    }
}

void PrintSummary(const std::string& path, const Recording& recording) {
    std::cout << path << ": " << recording.Length() << " samples at " << recording.sample_rate << " Hz;";
    for (size_t c = 0; c < recording.channels.size(); ++c)
        std::cout << (c == 0 ? " " : ", ") << c + 1 << " " << recording.channels[c].label;
    std::cout << "\n";
}

// A render that only produced silence or non-finite samples still succeeds, but says so.
void WarnOfSignals(const std::string& patch, const Recording& recording) {
    std::vector<std::string> labels;
    for (const Channel& channel : recording.channels) labels.push_back(channel.label);
    SignalCheck check(labels);
    for (size_t c = 0; c < recording.channels.size(); ++c)
        check.Add(static_cast<int>(c), recording.channels[c].samples.data(),
                  static_cast<int64_t>(recording.channels[c].samples.size()));
    const std::string warning = check.Warning();
    if (!warning.empty()) std::cerr << "modhost render: " << patch << ": warning: " << warning << "\n";
}

int RunRender(const RenderOptions& options) {
    if (options.wav.empty() && options.plot.empty() && options.csv.empty())
        return Fail("render", "-o: nothing to write; give -o OUT.wav, --plot OUT.png or --csv OUT.csv",
                    kExitBadInput);
    LoadedPatch loaded;
    std::vector<std::unique_ptr<PendingFile>> outputs;  // wav, plot, csv, each if asked for
    std::pair<int64_t, int64_t> window;
    try {
        loaded = LoadPatchFile(options.input.patch, options.input.Overrides());
        window = {0, loaded.length};
        if (!options.plot_window.empty())
            window = ParseWindow(options.plot_window, loaded.patch->SampleRate(), loaded.length);
        for (const std::string* path : {&options.wav, &options.plot, &options.csv})
            outputs.push_back(path->empty() ? nullptr : std::make_unique<PendingFile>(*path));
        loaded.Open();
    } catch (const PatchError& error) {
        return Fail("render", error.what(), kExitBadInput);
    } catch (const LoadError& error) {
        return Fail("render", error.what(), kExitBadInput);
    }

    try {
        Recording recording;
        {
            ProgressBar bar;
            recording = Render(*loaded.patch, loaded.length,
                               [&bar](int64_t done, int64_t total) { bar.Update(done, total); });
        }
        if (outputs[0]) WriteWav(recording, outputs[0]->TemporaryPath());
        if (outputs[1]) WritePlot(recording, outputs[1]->TemporaryPath(), window.first, window.second);
        if (outputs[2]) WriteCsv(recording, outputs[2]->TemporaryPath());
        for (const auto& output : outputs)
            if (output) output->Commit();
        for (const auto& output : outputs)
            if (output) PrintSummary(output->Path(), recording);
        WarnOfSignals(options.input.patch, recording);
    } catch (const std::exception& error) {
        return Fail("render", error.what(), kExitFailure);
    }
    return 0;
}

}  // namespace

void AddRenderCommand(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "Render a patch file to a WAV file, a plot and a CSV file");
    AddPatchOptions(*render, options->input);
    render->add_option("-o,--output", options->wav, "WAV file: 32-bit float, one channel per recorded pin");
    render->add_option("--plot", options->plot, "PNG plot: one panel per recorded pin, volts over seconds");
    render->add_option("--plot-window", options->plot_window,
                       "Part of the render to plot, START:END (\"1s:1.5s\", \"200ms:\", \"0:4800\")");
    render->add_option("--csv", options->csv, "CSV file: time in seconds, then raw samples per recorded pin");
    render->callback([options, &exit_code] { exit_code = RunRender(*options); });
}

}  // namespace modhost::tool
