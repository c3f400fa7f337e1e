// modhost render: a patch file rendered to a sound file, a plot and a CSV file, as asked.
#include <iostream>
#include <memory>

#include "host/names.h"
#include "host/patch/file.h"
#include "host/render/render.h"
#include "host/render/cleanup.h"
#include "host/render/outputs.h"
#include "host/render/signal_check.h"
#include "tools/commands.h"
#include "tools/option_checks.h"
#include "tools/patch_options.h"
#include "tools/render_progress.h"

namespace modhost::tool {

namespace {

// Filled in while the command line is parsed and read once by RunRender. An empty string stands
// for an option that was not given, which is how RunRender tells whether there is anything to
// write.
struct RenderOptions {
    PatchOptions input;
    std::string sound;
    std::string plot;
    // Kept as text, since ParseWindow needs the patch's sample rate and length and both are known
    // only once the patch is loaded.
    std::string plot_window;
    std::string csv;
    int bits = 0;
    std::string type;
    bool no_clobber = false;
    bool quiet = false;
    bool verbose = false;
    bool show_progress = false;
    bool spectrogram = false;
    bool null_output = false;
};

// "START:END" in patch time syntax, either side may be left out. Clock times hold colons of
// their own: the split is the middle colon when that leaves both sides alike ("1:00:1:30"),
// else the first colon with a time on both sides ("1s:1:30").
std::pair<int64_t, int64_t> ParseWindow(const std::string& text, double rate, int64_t length) {
    std::vector<size_t> colons;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) colons.push_back(at);
    if (colons.empty()) throw PatchError("--plot-window: expected START:END, for example 1s:1.5s");
    // With an odd count the middle colon moves to the front and the rest keep their order, so it
    // is tried first. In "1:00:1:30" the colons stand at 1, 4 and 6; the rotation makes that 4, 1,
    // 6, and the split at 4 gives "1:00" and "1:30". An even count has no middle and is tried from
    // left to right: "1s:1:30" splits at 2.
    if (colons.size() % 2 == 1) std::rotate(colons.begin(), colons.begin() + colons.size() / 2, colons.begin() + colons.size() / 2 + 1);
    // The fallback when no split parses: the parse below then fails on this one, and its message
    // reaches the user.
    size_t colon = colons.front();
    // An empty side takes the default, so "200ms:" runs to the end of the render and ":" alone
    // covers all of it.
    auto time_or = [rate](const std::string& side, int64_t otherwise) {
        return side.empty() ? otherwise : ParseTime(side, rate);
    };
    // This pass asks only whether both sides parse as times. Range errors wait until a split is
    // chosen, so that a window out of range is reported as such and does not push the search on to
    // another colon.
    for (size_t split : colons) {
        try {
            time_or(text.substr(0, split), 0);
            time_or(text.substr(split + 1), length);
            colon = split;
            break;
        } catch (const PatchError&) {
        }
    }
    const std::string first = text.substr(0, colon);
    const std::string second = text.substr(colon + 1);
    try {
        const int64_t start = time_or(first, 0);
        const int64_t end = time_or(second, length);
        // With start below both length and end, the clamp in the return still leaves at least one
        // sample. An end past the render is cut to it, but a start past it is an error.
        if (start >= length) throw PatchError("the window starts after the render ends");
        if (end <= start) throw PatchError("the window must end after it starts");
        return {start, std::min(end, length)};
    } catch (const PatchError& error) {
        // The range errors thrown just above pass through here too, so each PatchError from either
        // step names the option and quotes the text as typed.
        throw PatchError("--plot-window " + text + ": " + error.what());
    }
}

// "out.wav: 48000 samples at 48000 Hz; 1 lfo.Mod.Out, 2 delay.Out"; a plot counts its window.
void PrintSummary(std::ostream& out, const OutputResult& result, const RenderSubject& subject, int64_t length,
                  std::pair<int64_t, int64_t> window) {
    // Held as a double so that the divisions below keep their fraction: a window from 48000 to
    // 72000 at 48000 Hz prints as 1s to 1.5s.
    const double rate = subject.sample_rate;
    out << result.path << ": ";
    if (result.plot)
        out << Counted(window.second - window.first, "sample") << " (" << window.first / rate << "s to "
            << window.second / rate << "s)";
    else
        out << Counted(length, "sample");
    out << " at " << rate << " Hz;";
    for (size_t c = 0; c < subject.channels.size(); ++c)
        out << (c == 0 ? " " : ", ") << c + 1 << " " << subject.channels[c].label;
    out << "\n";
}

// -V: what is about to be rendered and how each output is written, on stderr before the render.
void PrintPlan(std::ostream& out, const LoadedPatch& loaded, const RenderSubject& subject,
               const RenderOutputs& outputs, const RenderOptions& options) {
    const Patch& patch = *loaded.patch;
    const auto channels = static_cast<int64_t>(subject.channels.size());
    out << "modhost render: " << options.input.patch << ": " << Counted(patch.ModuleCount(), "module") << ", "
        << Counted(loaded.length, "sample") << " (" << static_cast<double>(loaded.length) / subject.sample_rate
        << " s) at " << subject.sample_rate << " Hz in blocks of " << subject.block_size << ", "
        << Counted(channels, "recorded pin") << "\n";
    if (!options.sound.empty())
        out << "modhost render: -o " << options.sound << ": " << SoundFormatName(outputs.SoundFormat()) << ", "
            << Counted(channels, "channel") << "\n";
    if (loaded.dropped_changes > 0 || loaded.cut_ramps > 0)
        out << "modhost render: --seconds " << options.input.seconds << ": shorter than the patch; "
            << Counted(loaded.dropped_changes, "timed change") << " past the end left out, "
            << Counted(loaded.cut_ramps, "ramp") << " cut at the end\n";
    if (!options.plot.empty()) out << "modhost render: --plot " << options.plot << ": PNG\n";
    if (!options.csv.empty()) out << "modhost render: --csv " << options.csv << ": CSV, time in seconds, volts\n";
}

// Watches the recorded channels for silence and non-finite samples as they are rendered.
class SignalCheckSink : public RenderSink {
public:
    // The labels go in channel order, because Write reports samples by channel index and the two
    // must agree.
    explicit SignalCheckSink(const std::vector<ChannelInfo>& channels) : m_check(Labels(channels)) {}
    void Write(std::span<const float* const> channels, int32_t count) override {
        for (size_t c = 0; c < channels.size(); ++c) m_check.Add(static_cast<int>(c), channels[c], count);
    }
    std::string Warning() const { return m_check.Warning(); }

private:
    // Static because it runs in the constructor's initializer list, before m_check exists.
    static std::vector<std::string> Labels(const std::vector<ChannelInfo>& channels) {
        std::vector<std::string> labels;
        for (const ChannelInfo& channel : channels) labels.push_back(channel.label);
        return labels;
    }
    SignalCheck m_check;
};

// Works in two stages with an exit code for each kind of failure. The first loads the patch and
// prepares the outputs, where a bad patch or option gives kExitBadInput and a RenderError gives
// kExitFailure; the second renders, where any standard exception gives kExitFailure.
int RunRender(const RenderOptions& options) {
    const bool writes = !options.sound.empty() || !options.plot.empty() || !options.csv.empty();
    if (!writes && !options.null_output)
        return Fail("render", "-o: nothing to write; give -o OUT.wav, --plot OUT.png, --csv OUT.csv or --null",
                    kExitBadInput);
    if (writes && options.null_output)
        return Fail("render", "--null: writes nothing, so it takes no -o, --plot or --csv", kExitBadInput);
    // Comes before RenderOutputs is built, so the handlers are in place before there is any output
    // to clean up.
    InstallSignalCleanup();
    // Declared outside the try block because the render and the summary below still use them.
    LoadedPatch loaded;
    RenderSubject subject;
    std::unique_ptr<RenderOutputs> outputs;
    std::pair<int64_t, int64_t> window;
    try {
        loaded = LoadPatchFile(options.input.patch, options.input.Overrides());
        // The whole render is the default, so the request and the summary have a valid range even
        // without --plot-window.
        window = {0, loaded.length};
        if (!options.plot_window.empty())
            window = ParseWindow(options.plot_window, loaded.patch->SampleRate(), loaded.length);
        subject = {options.input.patch, loaded.comment, loaded.change_times, DescribeChannels(*loaded.patch),
                   loaded.patch->SampleRate(), loaded.patch->BlockSize(), loaded.length};
        // Filled by position: a field added to OutputRequest or moved within it needs the same
        // change here.
        const OutputRequest request{options.sound, options.plot,  options.csv,  options.bits,      options.spectrogram,
                                    window.first,  window.second, options.type, options.no_clobber};
        outputs = std::make_unique<RenderOutputs>(request, subject);
        // Follows the outputs, so a request they reject ends the run before the patch is opened.
        loaded.Open();
        if (options.verbose) PrintPlan(std::cerr, loaded, subject, *outputs, options);
    } catch (const PatchError& error) {
        return Fail("render", error.what(), kExitBadInput);
    } catch (const LoadError& error) {
        return Fail("render", error.what(), kExitBadInput);
    } catch (const RenderError& error) {
        return Fail("render", error.what(), kExitFailure);
    }

    std::vector<OutputResult> results;
    std::string warning;
    try {
        // Quiet is tested first and so wins over -S, which the parser lets through together with
        // -q. The bar lives inside the try block, so it is destroyed before the summary, a warning
        // or the error message below is printed.
        ProgressBar bar(options.quiet ? ProgressMode::kNever
                        : options.show_progress ? ProgressMode::kAlways
                                                : ProgressMode::kOnATerminal);
        std::vector<RenderSink*> sinks = outputs->Sinks();
        SignalCheckSink check(subject.channels);
        // The check listens beside the real outputs, so the samples are watched under --null as
        // well. The list holds plain pointers: check and outputs must both outlive the Render
        // call.
        sinks.push_back(&check);
        Render(*loaded.patch, loaded.length, sinks, [&bar](int64_t done, int64_t total) { bar.Update(done, total); });
        results = outputs->Finish([&bar](const char* phase) { bar.Phase(phase); });
        // Copied out because check ends with this block, while the warning is printed after the
        // summaries.
        warning = check.Warning();
    } catch (const std::exception& error) {
        return Fail("render", error.what(), kExitFailure);
    }
    // With an output on stdout the summary must not land in it.
    std::ostream& summary = outputs->WritesToStdout() ? std::cerr : std::cout;
    // A failed output does not stop the loop: the others still get their summary, and a later
    // success does not reset the code.
    int exit_code = 0;
    for (const OutputResult& result : results) {
        if (!result.error.empty()) {
            exit_code = Fail("render", result.path + ": not written: " + result.error, kExitFailure);
        } else if (!options.quiet) {
            PrintSummary(summary, result, subject, loaded.length, window);
        }
    }
    // Nothing was written, so a made-up result carries the name "--null" into the summary; it is
    // not a plot, so the full length is printed.
    if (options.null_output && !options.quiet)
        PrintSummary(summary, OutputResult{"--null", false, ""}, subject, loaded.length, window);
    // Printed even with --quiet. The result of Fail is dropped, so a warning leaves the exit code
    // as it was.
    if (!warning.empty()) Fail("render", options.input.patch + ": warning: " + warning, 0);
    return exit_code;
}

}  // namespace

void AddRenderCommand(CLI::App& app, int& exit_code) {
    // Parsing starts after this function has returned and writes through references to these
    // fields. The callback's copy of the pointer keeps them alive until then; exit_code is held by
    // reference and must outlive the parse too.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "Render a patch file to a sound file, a plot and a CSV file");
    AddPatchOptions(*render, options->input);
    render->add_option("-o,--output", options->sound,
                       "Sound file, one channel per recorded pin: .wav (32-bit float unless --bits), .flac, .aiff, "
                       ".w64, .au, .raw; - is stdout (WAV unless -t)")
        ->type_name("FILE");
    // The lowercasing runs before the check, so "WAV" is accepted and stored as "wav".
    render->add_option("-t,--type", options->type,
                       "Type of the sound file, whatever its name: wav, flac, aiff, w64, au or raw (any case)")
        ->type_name("TYPE")
        ->transform(LowerCase())
        ->check(OneOfCheck({"wav", "flac", "aiff", "w64", "au", "raw"}));
    // Without this option bits stays 0, a value the check does not let a user type.
    render->add_option("--bits", options->bits, "Sample size of the sound file: 16, 24 or 32 (float)")
        ->type_name("16|24|32")
        ->check(OneOfCheck({"16", "24", "32"}));
    render->add_option("--plot", options->plot, "PNG plot: one panel per recorded pin, volts over seconds");
    render->add_option("--plot-window", options->plot_window,
                       "Part of the render to plot, START:END (\"1s:1.5s\", \"200ms:\", \"0:4800\", \"1:00:1:30\")");
    render->add_flag("--spectrogram", options->spectrogram,
                     "Add a spectrogram panel under each pin too fast for the plot to draw");
    render->add_option("--csv", options->csv, "CSV file: time in seconds, then each recorded pin in volts");
    render->add_flag("--null", options->null_output, "Render the whole patch and write nothing (for timing)");
    render->add_flag("-n,--no-clobber", options->no_clobber, "Refuse to replace a file that exists (streams are written)");
    CLI::Option* quiet = render->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
    render->add_flag("-V,--verbose", options->verbose, "Say what is rendered and how each output is written, first")
        ->excludes(quiet);
    render->add_flag("-S,--show-progress", options->show_progress,
                     "Show the progress bar even when stderr is not a terminal");
    render->callback([options, &exit_code] { exit_code = RunRender(*options); });
}

}  // namespace modhost::tool
