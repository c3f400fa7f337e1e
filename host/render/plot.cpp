// A generated gnuplot script over a data file: the traces, then spectrogram panels.
#include "host/render/plot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/render/gnuplot.h"

namespace modhost {

namespace {

constexpr int kWidth = 1200;
// Fixed margins in pixels, so every panel's axes sit at the same place whatever its labels.
constexpr int kLeft = 90;
constexpr int kRight = 110;  // room for a spectrogram's colour scale
constexpr int kPanelTitle = 24;
constexpr int kPanelPlot = 170;
constexpr int kPanelTics = 30;
// 24 + 170 + 30 = 224 pixels for each panel, trace or spectrogram alike.
constexpr int kPanel = kPanelTitle + kPanelPlot + kPanelTics;
constexpr int kTitleLine = 18;
constexpr int kBottom = 30;
constexpr size_t kCommentWidth = 180;  // characters per comment line
constexpr double kVoltsPerSample = 10.0;
// The colour scale reaches this far below a spectrogram's loudest level.
constexpr double kSpectrumRangeDb = 90.0;

// A text as a gnuplot single-quoted string, in which only the quote itself needs escaping.
std::string GnuplotQuoted(const std::string& text) {
    std::string quoted = "'";
    // "it's" becomes 'it''s'.
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Breaks text at whitespace, so line breaks and repeated spaces in it turn into single spaces. A
// word longer than `width` is not split but gets a line of its own, and a blank text gives no
// lines at all.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
        // The 1 is the joining space. With a width of 10, "one two" and "three" would need 7 + 1 +
        // 5 = 13 characters, so "three" starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Starts inside out, with low above high, so the first finite value sets both ends and a range
// that never got one can be told apart by Empty.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double v) {
        // One infinite sample would otherwise stretch the panel's axis without limit.
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool Empty() const { return !(low <= high); }
};

// One data block per trace, then one per spectrogram; returns each trace's range in volts.
std::vector<Range> WriteData(const PlotEnvelope& envelope, const std::vector<bool>& spectrogram, double rate,
                             std::ostream& out) {
    // Gnuplot's `index` counts the blocks in the order written here, so BuildScript must ask for
    // them in the same order: the traces first, then the flagged spectrograms.
    std::vector<Range> ranges;
    const auto& traces = envelope.Traces();
    for (const PlotEnvelope::Trace& trace : traces) {
        Range& range = ranges.emplace_back();
        // Unbanded traces keep a point per sample, so the time follows from the position: point k
        // lies at (Start + k) / rate seconds.
        if (!envelope.Banded()) {
            for (size_t k = 0; k < trace.points.size(); ++k) {
                const double volts = trace.points[k] * kVoltsPerSample;
                range.Add(volts);
                out << static_cast<double>(envelope.Start() + static_cast<int64_t>(k)) / rate << ' ';
                // A non-finite sample keeps its row, and gnuplot breaks the line at NaN instead of
                // joining the points on either side.
                if (std::isfinite(volts))
                    out << volts << '\n';
                else
                    out << "NaN\n";
            }
        } else {
            for (int64_t column = 0; column < PlotEnvelope::kColumns; ++column) {
                // A column without a low value has nothing to draw and gets no row.
                if (std::isnan(trace.low[column])) continue;
                const double low = trace.low[column] * kVoltsPerSample, high = trace.high[column] * kVoltsPerSample;
                range.Add(low);
                range.Add(high);
                out << static_cast<double>(envelope.ColumnStart(column)) / rate << ' ' << low << ' ' << high << '\n';
            }
        }
        // Two blank lines are what ends a data block for gnuplot's `index`.
        out << "\n\n";
    }
    for (size_t c = 0; c < traces.size(); ++c) {
        if (!spectrogram[c]) continue;
        // WritePlot sets the flag only where `spectrum` is not null, and this dereference depends
        // on that.
        const SpectrumFrames& frames = *traces[c].spectrum;
        const double frame_seconds = SpectrumFrames::kFrameSize / rate;
        for (int frame = 0; frame < frames.Taken(); ++frame) {
            // A frame is placed at its middle, not its end: one lasting 0.02 s and ending at 1.00
            // s is drawn at 0.99 s.
            const double time = static_cast<double>(frames.FrameEnd(frame)) / rate - frame_seconds / 2;
            // Bins are spaced rate / kFrameSize apart. The frequency is written in Hz, and the
            // plot command divides it by 1000 for its kHz axis.
            for (int bin = 0; bin < SpectrumFrames::kBins; ++bin)
                out << time << ' ' << bin * rate / SpectrumFrames::kFrameSize << ' ' << frames.Level(frame, bin)
                    << '\n';
            // A single blank line separates the scans of one grid. Together with the one written
            // after the last frame it makes the two that end the block.
            out << '\n';
        }
        out << "\n";
    }
    return ranges;
}

std::string PanelTitle(const ChannelInfo& channel, const PlotEnvelope::Trace& trace, bool too_fast) {
    std::string title = channel.label + "   (" + channel.module + ")";
    if (too_fast) title += "   faster than the plot: min/max envelope";
    // Tells the reader that gaps in the trace are bad samples: 3 NaN and 1 infinite give "[not
    // drawn: 3 NaN 1 infinite]".
    if (trace.nan + trace.inf > 0) {
        title += "   [not drawn:";
        // Appended piece by piece: GCC 12 warns falsely on "literal" + std::string&&.
        if (trace.nan > 0) title.append(" ").append(std::to_string(trace.nan)).append(" NaN");
        if (trace.inf > 0) title.append(" ").append(std::to_string(trace.inf)).append(" infinite");
        title += "]";
    }
    return title;
}

// Collects the script's text and keeps count of the panels. The page height is settled in the
// constructor, so `panels` must equal the number of NextPanel calls that follow; with fewer calls
// no panel would get the time label, with more they would run off the page.
class Script {
public:
    Script(int panels, int title_lines)
        : m_panels(panels),
          m_height(kTitleLine * title_lines + 16 + kPanel * panels + kBottom),
          m_top(kTitleLine * title_lines + 16) {
        // Holds for everything BuildScript writes through Out() as well. The default six digits
        // would turn a time of 123.456789 into 123.457.
        m_out.precision(10);
        m_out << "set terminal pngcairo size " << kWidth << "," << m_height << " font 'sans,9'\n"
              << "set lmargin at screen " << Fraction(kLeft, kWidth) << "\n"
              << "set rmargin at screen " << 1.0 - Fraction(kRight, kWidth) << "\n"
              << "set grid\nunset key\nset format y '%.4g'\n";
    }

    std::ostringstream& Out() { return m_out; }
    // Puts the next panel's plotting area in place; the last one is labelled with the time.
    void NextPanel() {
        // Pixels are counted from the top but gnuplot's screen coordinates rise from the bottom,
        // hence the 1 minus. With one title line and one panel the page is 18 + 16 + 224 + 30 =
        // 288 pixels high and `top` is 58, so the plotting area spans 0.7986 down to 1 - 228/288 =
        // 0.2083.
        const int top = m_top + kPanel * m_panel + kPanelTitle;
        m_out << "set tmargin at screen " << 1.0 - Fraction(top, m_height) << "\n"
              << "set bmargin at screen " << 1.0 - Fraction(top + kPanelPlot, m_height) << "\n"
              << (m_panel + 1 == m_panels ? "set xlabel 'time (s)' offset 0,0.6\n" : "unset xlabel\n");
        ++m_panel;
    }
    std::string Text() const { return m_out.str(); }

private:
    // The cast matters: dividing the integers would give 0 for every margin.
    static double Fraction(int pixels, int of) { return static_cast<double>(pixels) / of; }
    std::ostringstream m_out;
    int m_panels;
    int m_height;
    int m_top;
    int m_panel = 0;
};

// Settings stay in force from one plot of a multiplot to the next, so each panel sets its own
// range, title and margins again, and whatever belongs to one panel only has to be unset after it.
std::string BuildScript(const PlotEnvelope& envelope, const PlotLabels& labels, const std::vector<bool>& spectrogram,
                        const std::vector<Range>& ranges, const std::string& data, const std::string& png) {
    const auto& traces = envelope.Traces();
    const int spectrograms = static_cast<int>(std::count(spectrogram.begin(), spectrogram.end(), true));
    const int panels = static_cast<int>(traces.size()) + spectrograms;
    const std::vector<std::string> comment = Wrapped(labels.comment, kCommentWidth);
    // The extra line is for the title itself; a blank comment adds none.
    Script script(panels, 1 + static_cast<int>(comment.size()));
    std::ostringstream& s = script.Out();
    const double rate = labels.sample_rate;
    const double t0 = static_cast<double>(envelope.Start()) / rate, t1 = static_cast<double>(envelope.End()) / rate;
    s << "set output " << GnuplotQuoted(png) << "\n"
      << "set multiplot\n"
      << "set label 1 " << GnuplotQuoted(labels.title)
      << " at screen 0.5, screen 1 offset 0,-1 center font 'sans,12' noenhanced\n";
    // Label 1 is the title, so comment lines count from 2. They sit 2.2 character heights below
    // the top edge, then 3.7, then 5.2.
    for (size_t line = 0; line < comment.size(); ++line)
        s << "set label " << line + 2 << " " << GnuplotQuoted(comment[line]) << " at screen 0.5, screen 1 offset 0,"
          << -2.2 - 1.5 * static_cast<double>(line) << " center noenhanced\n";
    s << "set xrange [" << t0 << ":" << t1 << "]\n";
    // Numbers the arrows and also marks the first one inside the window, so the legend appears
    // once, and only if there is a dashed line to explain. The arrows are never unset: running
    // from graph 0 to graph 1, they cross every panel, and `front` keeps them above the filled
    // bands and images.
    int arrow = 1;
    for (int64_t time : labels.change_times)
        if (time >= envelope.Start() && time <= envelope.End()) {
            if (arrow == 1)
                s << "set label 99 'dashed: automation' at screen 1, screen 1 offset -1,-1 right tc rgb '#c0392b'\n";
            s << "set arrow " << arrow++ << " from " << static_cast<double>(time) / rate << ", graph 0 to "
              << static_cast<double>(time) / rate << ", graph 1 nohead dt 2 lw 1.5 lc rgb '#c0392b' front\n";
        }
    for (size_t c = 0; c < traces.size(); ++c) {
        const PlotEnvelope::Trace& trace = traces[c];
        script.NextPanel();
        // Taken from WriteData's ranges, which run in the same order as the traces.
        double low = ranges[c].low, high = ranges[c].high;
        const bool empty = ranges[c].Empty();
        // An empty range still holds its infinities, which cannot serve as axis limits, so the
        // panel gets -1 to 1 and a note instead of a curve.
        if (empty) {
            low = -1.0;
            high = 1.0;
            s << "set label 100 " << GnuplotQuoted("no finite sample to draw") << " at graph 0.5, graph 0.5 center\n";
        }
        // Five percent of the span on each side: -5 to 5 V is shown as -5.5 to 5.5. A flat trace
        // would leave an axis without height, so a constant 5 V gets 4 to 6.
        const double margin = high - low > 1e-9 ? 0.05 * (high - low) : 1.0;
        s << "set yrange [" << low - margin << ":" << high + margin << "]\nset ylabel 'volts (V)'\n"
          << "set title "
          << GnuplotQuoted(PanelTitle(labels.channels[c], trace, envelope.TooFastToDraw(static_cast<int>(c))))
          << " noenhanced offset 0,-0.4\n";
        const std::string source = GnuplotQuoted(data) + " index " + std::to_string(c);
        // `plot NaN` draws the axes and title without reading any data. The note is unset at once
        // so that it does not turn up in later panels.
        if (empty)
            s << "plot NaN\nunset label 100\n";
        else if (envelope.Banded())
            // The band's edges are drawn too, so a signal that barely moves still shows as a line.
            s << "plot " << source << " using 1:2:3 with filledcurves fc rgb '#1f4e9c', " << source
              << " using 1:2 with lines lw 1 lc rgb '#1f4e9c', " << source
              << " using 1:3 with lines lw 1 lc rgb '#1f4e9c'\n";
        else
            s << "plot " << source << " using 1:2 with lines lw 1 lc rgb '#1f4e9c'\n";
        // The page's title goes with the first plot only; later plots would draw it again.
        if (c == 0) s << "unset label\n";
    }
    // Spectrogram blocks are numbered on from the traces, and only flagged traces have one: with
    // three traces, the first and third flagged, they are 3 and 4.
    int block = static_cast<int>(traces.size());
    for (size_t c = 0; c < traces.size(); ++c) {
        if (!spectrogram[c]) continue;
        // Each spectrogram gets its own scale, topped by its loudest bin: a peak at -12 dB gives
        // colours from -102 to -12. Equal colours in two panels therefore need not mean equal
        // levels.
        float loudest = -std::numeric_limits<float>::infinity();
        const SpectrumFrames& frames = *traces[c].spectrum;
        for (int frame = 0; frame < frames.Taken(); ++frame)
            for (int bin = 0; bin < SpectrumFrames::kBins; ++bin) loudest = std::max(loudest, frames.Level(frame, bin));
        script.NextPanel();
        // The axis ends at half the sample rate, in kHz: 24 for 48000 Hz. The colour bar starts at
        // 1 - 90/1200 = 0.925 of the width, 20 pixels right of the plotting area, and is 12 pixels
        // wide.
        s << "set yrange [0:" << rate / 2000 << "]\nset ylabel 'frequency (kHz)'\n"
          << "set cbrange [" << loudest - kSpectrumRangeDb << ":" << loudest << "]\nset cblabel 'dB re 1 V'\n"
          << "set colorbox user origin screen " << 1.0 - (kRight - 20.0) / kWidth << ", graph 0 size screen "
          << 12.0 / kWidth << ", graph 1\n"
          << "set palette defined (0 '#000010', 1 '#3b0f70', 2 '#b63679', 3 '#fb8861', 4 '#fcfdbf')\n"
          << "set title "
          << GnuplotQuoted(labels.channels[c].label + "   spectrogram, " + std::to_string(SpectrumFrames::kFrameSize) +
                           "-sample frames")
          << " noenhanced offset 0,-0.4\n"
          << "plot " << GnuplotQuoted(data) << " index " << block++ << " using 1:($2/1000):3 with image\n";
    }
    s << "unset multiplot\n";
    return script.Text();
}

}  // namespace

// Writes the data before the script, because the script's axes need the ranges found on the way,
// then runs gnuplot on the two. A trace gets a spectrogram only if it has a spectrum and is too
// fast to draw as a line.
void WritePlot(const PlotEnvelope& envelope, const PlotLabels& labels, const std::string& png_path) {
    std::vector<bool> spectrogram;
    for (size_t c = 0; c < envelope.Traces().size(); ++c)
        spectrogram.push_back(envelope.Traces()[c].spectrum && envelope.TooFastToDraw(static_cast<int>(c)));
    // Both scratch files must outlive RunGnuplot, which reads them; they are removed on return and
    // on a throw alike.
    ScratchFile data("modhost-plot-data");
    ScratchFile script("modhost-plot-script");
    std::vector<Range> ranges;
    {
        // The inner scope closes the stream before gnuplot opens the file.
        std::ofstream out(data.Path());
        // With the default six digits, times near 10 s would be rounded to 0.0001 s, and at 48000
        // Hz about five neighbouring samples would share one.
        out.precision(9);
        ranges = WriteData(envelope, spectrogram, labels.sample_rate, out);
        // Flushing here brings out a full disk, which the destructor would swallow. An earlier
        // failure, even in opening the file, also leaves the stream false.
        if (!out.flush()) throw RenderError("cannot write the plot's data to " + data.Path() + ": " + std::strerror(errno));
    }
    {
        std::ofstream out(script.Path());
        out << BuildScript(envelope, labels, spectrogram, ranges, data.Path(), png_path);
        if (!out.flush())
            throw RenderError("cannot write the plot's script to " + script.Path() + ": " + std::strerror(errno));
    }
    RunGnuplot(script.Path());
}

}  // namespace modhost
