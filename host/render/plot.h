// Plots drawn as a PNG through gnuplot: one panel per pin, volts over seconds, panels aligned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/render/plot_envelope.h"

namespace modhost {

struct PlotLabels {
    std::string title;    // the patch's file name
    std::string comment;  // the patch's comment, drawn under the title
    std::vector<ChannelInfo> channels;
    std::vector<int64_t> change_times;  // automation times, marked in every panel
    double sample_rate = 0.0;
};

// Draws what the envelope kept into `png_path`. Throws RenderError when gnuplot fails.
void WritePlot(const PlotEnvelope& envelope, const PlotLabels& labels, const std::string& png_path);

}  // namespace modhost
