// CSV output, one row per sample.
#include "host/render_csv.h"

#include <cstdio>
#include <memory>

namespace modhost {

void WriteCsv(const Recording& recording, const std::string& path) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w"), std::fclose);
    if (!file) throw RenderError("cannot write " + path);
    FILE* out = file.get();
    std::fputs("time_s", out);
    for (const Channel& channel : recording.channels) {
        // Pin names may hold commas or quotes, so headers are always quoted.
        std::string quoted;
        // A quote inside a label is doubled, as CSV readers expect: a"b becomes a""b.
        for (char c : channel.label) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        std::fprintf(out, ",\"%s\"", quoted.c_str());
    }
    std::fputc('\n', out);
    const int64_t length = recording.Length();
    for (int64_t k = 0; k < length; ++k) {
        // Time comes from the sample index and is not summed step by step, so rounding errors do
        // not build up: at 48000 Hz, k = 24000 gives 0.5.
        std::fprintf(out, "%.9g", static_cast<double>(k) / recording.sample_rate);
        // Nine significant digits are enough to read a 32-bit float back exactly.
        for (const Channel& channel : recording.channels) std::fprintf(out, ",%.9g", channel.samples[k]);
        std::fputc('\n', out);
    }
    // Rows sit in stdio's buffer, so a full disk may show only at this flush. It has to come
    // before the file closes, because the unique_ptr drops fclose's result.
    if (std::ferror(out) || std::fflush(out) != 0) throw RenderError("cannot write " + path);
}

}  // namespace modhost
