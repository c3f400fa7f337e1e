// The outputs of one render: checked and opened before it, fed during it, finished after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/render/csv.h"
#include "host/render/plot.h"
#include "host/render/plot_envelope.h"
#include "host/render/sound.h"
#include "host/render/target.h"

namespace modhost {

struct OutputRequest {
    std::string sound;  // paths; empty: not asked for
    std::string plot;
    std::string csv;
    int bits = 0;  // 0: the sound format's own default
    bool spectrogram = false;
    int64_t plot_start = 0;  // the plotted window [start, end)
    int64_t plot_end = 0;
    std::string type;         // the sound file's type ("wav", "flac", ...); empty: by its extension
    bool no_clobber = false;  // an existing file at an output path is bad input
};

// What is being rendered, as the outputs need to know it.
struct RenderSubject {
    std::string patch_path;
    std::string comment;
    std::vector<int64_t> change_times;
    std::vector<ChannelInfo> channels;
    double sample_rate = 0.0;
    int32_t block_size = 0;
    int64_t length = 0;  // samples to render
};

// One output's line for the summary, or what went wrong with it.
struct OutputResult {
    std::string path;
    bool plot = false;
    std::string error;  // empty when it was written
};

class RenderOutputs {
public:
    // Every check that can fail before rendering: formats, paths and their folders, two
    // outputs reaching one file, an output reaching the patch, gnuplot for a plot. Throws
    // PatchError for bad input, RenderError for a missing gnuplot.
    RenderOutputs(const OutputRequest& request, const RenderSubject& subject);
    ~RenderOutputs();

    const std::vector<RenderSink*>& Sinks() const { return m_sinks; }
    bool WritesToStdout() const;
    // The sound file's libsndfile format word, 0 without one.
    int SoundFormat() const { return m_format; }
    // Completes, draws and moves every output into place; one that fails is removed while
    // the others are still written. `phase` hears of the plot before it is drawn.
    std::vector<OutputResult> Finish(const std::function<void(const char*)>& phase = {});

private:
    RenderSubject m_subject;
    int m_format = 0;
    std::unique_ptr<OutputTarget> m_sound_target, m_plot_target, m_csv_target;
    std::unique_ptr<SoundWriter> m_sound;
    std::unique_ptr<CsvWriter> m_csv;
    std::unique_ptr<PlotEnvelope> m_envelope;
    std::vector<RenderSink*> m_sinks;
};

}  // namespace modhost
