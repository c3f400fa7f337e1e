// Outputs opened in a fixed order, so the first problem found is the first one named.
#include "host/render/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/patch/values.h"
#include "host/render/cleanup.h"
#include "host/render/gnuplot.h"

namespace modhost {

namespace {

// Copies a finished scratch file into a stream (a plot to a FIFO or stdout).
void CopyInto(const std::string& from, int fd, const std::string& what) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw RenderError("cannot write " + what + ": " + std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
        // A read broken off by a signal reports EINTR and is simply tried again; zero marks the
        // end of the scratch file.
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // A pipe may take fewer bytes than it is offered, so `done` keeps the place: if 65536
        // bytes were read and 4096 accepted, the next write starts at offset 4096.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // errno is saved before `close`, which may change it, and a write of zero bytes
                // sets no errno, so EIO stands for it. `in` is closed first because neither way on
                // from here comes back: the process ends or the exception leaves.
                const int error = put < 0 ? errno : EIO;
                close(in);
                EndIfStdoutClosed(fd, error);
                throw RenderError("cannot write " + what + ": " + std::strerror(error));
            }
            done += put;
        }
    }
    close(in);
}

// Runs `step`, naming the option in a path's error: "--plot: cannot write no/out.png: ...".
template <class Step>
auto Named(const std::string& option, Step step) {
    // Only PatchError is reworded; a RenderError passes through unchanged. The deduced return type
    // lets a step return a value, as making a target does, or nothing, as opening one does.
    try {
        return step();
    } catch (const PatchError& error) {
        throw PatchError(option + ": " + error.what());
    }
}

}  // namespace

RenderOutputs::RenderOutputs(const OutputRequest& request, const RenderSubject& subject) : m_subject(subject) {
    if (request.sound.empty() && request.bits != 0) throw PatchError("--bits: there is no sound file (-o) to write");

    // Named twice, only one of the two would survive; naming the patch would overwrite it.
    const std::string patch_identity = ExistingFileIdentity(subject.patch_path);
    std::vector<std::pair<std::string, OutputTarget*>> seen;
    // Checks one path without opening it, and returns null for an output not asked for. A stream
    // is exempt from --no-clobber but not from the two identity checks below, which compare files
    // rather than the spelling of their paths.
    auto open_target = [&](const std::string& path, const char* option) -> std::unique_ptr<OutputTarget> {
        if (path.empty()) return nullptr;
        auto target = Named(option, [&] { return std::make_unique<OutputTarget>(path); });
        if (request.no_clobber && !target->IsStream()) {
            if (ExistingFileIdentity(path) != "")
                throw PatchError(std::string(option) + " " + path + ": the file exists, and --no-clobber keeps it");
            target->KeepExisting();
        }
        if (target->Identity() == patch_identity)
            throw PatchError(std::string(option) + " " + path + ": that is the patch file");
        for (const auto& [other_option, other] : seen)
            if (other->Identity() == target->Identity())
                throw PatchError(std::string(option) + " " + path + ": the same file as " + other_option + " " +
                                 other->Path());
        // The raw pointer stays good after the unique_ptr is moved into its member, since moving
        // it leaves the target where it is.
        seen.emplace_back(option, target.get());
        return target;
    };
    // This order decides which option gets the blame: if -o and --csv reach one file, the message
    // names --csv and mentions -o as the other.
    m_sound_target = open_target(request.sound, "-o");
    m_plot_target = open_target(request.plot, "--plot");
    m_csv_target = open_target(request.csv, "--csv");

    if (!request.type.empty() && !m_sound_target) throw PatchError("-t: there is no sound file (-o) to write");
    m_format = m_sound_target ? ChooseSoundFormat(*m_sound_target, request.bits, request.type) : 0;
    if (m_sound_target) CheckSoundOutput(*m_sound_target, m_format, subject.sample_rate);
    // Looked for before any target is opened, so a missing gnuplot is reported while the outputs
    // are still untouched.
    if (m_plot_target) RequireGnuplot();
    // Opening waits until every check above has passed for all the outputs, so bad input for the
    // last one does not leave the first already opened.
    for (const auto& [option, target] : seen) Named(option, [target = target] { target->Open(); });

    const int channels = static_cast<int>(subject.channels.size());
    // The writers are made only after their targets are open. `m_sinks` borrows plain pointers to
    // them, so the sinks must not be used after this object is gone.
    if (m_sound_target) {
        m_sound =
            std::make_unique<SoundWriter>(*m_sound_target, m_format, subject.sample_rate, channels, subject.block_size,
                                          subject.length);
        m_sinks.push_back(m_sound.get());
    }
    if (m_csv_target) {
        m_csv = std::make_unique<CsvWriter>(*m_csv_target, subject.channels, subject.sample_rate);
        m_sinks.push_back(m_csv.get());
    }
    if (m_plot_target) {
        // The envelope gets no target: it only gathers samples during the render, and the drawing
        // happens in Finish.
        m_envelope =
            std::make_unique<PlotEnvelope>(channels, request.plot_start, request.plot_end, request.spectrogram);
        m_sinks.push_back(m_envelope.get());
    }
}

// Members go in reverse order of declaration, so the writers are destroyed before the targets they
// were built on.
RenderOutputs::~RenderOutputs() = default;

bool RenderOutputs::WritesToStdout() const {
    // Comparing identities also catches a named path that is the file stdout was redirected to, as
    // with `--csv out.csv > out.csv`.
    const std::string stdout_identity = ExistingFileIdentity("/dev/stdout");
    for (const OutputTarget* target : {m_sound_target.get(), m_plot_target.get(), m_csv_target.get()})
        if (target != nullptr && (target->IsStdout() || target->Identity() == stdout_identity)) return true;
    return false;
}

std::vector<OutputResult> RenderOutputs::Finish(const std::function<void(const char*)>& phase) {
    std::vector<OutputResult> results;
    // Completes one output and commits it. Any exception from either step becomes that result's
    // error text and the target is discarded, so the outputs after it still get their turn.
    auto finish = [&](OutputTarget* target, bool plot, const std::function<void()>& complete) {
        if (target == nullptr) return;
        // The reference holds because nothing else is appended to `results` until this call is
        // over.
        OutputResult& result = results.emplace_back(OutputResult{target->Path(), plot, ""});
        try {
            complete();
            target->Commit();
        } catch (const std::exception& error) {
            result.error = error.what();
            target->Discard();
        }
    };
    // The plot comes last, so the sound and CSV files are already committed when gnuplot starts
    // and a failed plot cannot hold them back.
    finish(m_sound_target.get(), false, [&] { m_sound->Finish(); });
    finish(m_csv_target.get(), false, [&] { m_csv->Finish(); });
    finish(m_plot_target.get(), true, [&] {
        // The default `phase` is empty, and calling an empty std::function throws, which would be
        // recorded here as a failed plot.
        if (phase) phase("plotting");
        PlotLabels labels{std::filesystem::path(m_subject.patch_path).filename().string(), m_subject.comment,
                          m_subject.channels, m_subject.change_times, m_subject.sample_rate};
        // For an ordinary file gnuplot draws straight into the target's temporary path, which
        // Commit then deals with. A stream gets a finished picture copied from a scratch file, so
        // a gnuplot failure sends no part of an image down it.
        if (!m_plot_target->IsStream()) {
            WritePlot(*m_envelope, labels, m_plot_target->TemporaryPath());
            return;
        }
        ScratchFile png("modhost-plot-png");
        WritePlot(*m_envelope, labels, png.Path());
        CopyInto(png.Path(), m_plot_target->Descriptor(), m_plot_target->Path());
    });
    return results;
}

}  // namespace modhost
