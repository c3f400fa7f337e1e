// Rows formatted into a fixed buffer with short texts that read back as the same numbers.
#include "host/render/csv.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/render/cleanup.h"

namespace modhost {

namespace {

// The longest shortest-form text of a double: "-2.2250738585072014e-308".
constexpr size_t kDoubleChars = 25;
constexpr size_t kBufferSize = 1 << 16;

// A sample in volts (1.0 = 10 V) as the shortest text that a reader dividing by 10 turns back
// into the same float: "-0.25" for the float nearest -0.025, rather than the exact double
// product's seventeen digits. Where no such short text exists the exact product is written.
char* WriteVolts(char* out, char* end, float sample) {
    const double volts = static_cast<double>(sample) * 10.0;  // exact: 24 bits times 10 fit 53
    if (!(std::fabs(volts) <= std::numeric_limits<float>::max())) return std::to_chars(out, end, volts).ptr;
    char* const stop = std::to_chars(out, end, static_cast<float>(volts)).ptr;
    double back = 0.0;
    std::from_chars(out, stop, back);
    if (static_cast<float>(back / 10.0) == sample) return stop;
    return std::to_chars(out, end, volts).ptr;
}

}  // namespace

CsvWriter::CsvWriter(OutputTarget& target, const std::vector<ChannelInfo>& channels, double sample_rate)
    : m_target(target),
      m_sample_rate(sample_rate),
      m_row_limit(kDoubleChars + channels.size() * (kDoubleChars + 1) + 1) {
    // Pin names may hold commas or quotes, so headers are always quoted.
    std::string header = "time_s";
    for (const ChannelInfo& channel : channels) {
        header += ",\"";
        for (char c : channel.label) header += c == '"' ? std::string("\"\"") : std::string(1, c);
        header += " (V)\"";
    }
    header += '\n';
    m_buffer.resize(std::max(kBufferSize, std::max(header.size(), 2 * m_row_limit)));
    std::copy(header.begin(), header.end(), m_buffer.begin());
    m_used = header.size();
}

void CsvWriter::Write(std::span<const float* const> channels, int32_t count) {
    for (int32_t k = 0; k < count; ++k, ++m_row) {
        if (m_buffer.size() - m_used < m_row_limit) Flush();
        char* out = m_buffer.data() + m_used;
        char* const end = m_buffer.data() + m_buffer.size();
        out = std::to_chars(out, end, static_cast<double>(m_row) / m_sample_rate).ptr;
        for (const float* samples : channels) {
            *out++ = ',';
            out = WriteVolts(out, end, samples[k]);
        }
        *out++ = '\n';
        m_used = static_cast<size_t>(out - m_buffer.data());
    }
}

void CsvWriter::Flush() {
    const char* data = m_buffer.data();
    size_t left = m_used;
    while (left > 0 && m_errno == 0) {
        const ssize_t written = write(m_target.Descriptor(), data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            m_errno = written < 0 ? errno : EIO;
            EndIfStdoutClosed(m_target.Descriptor(), m_errno);
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    m_used = 0;
}

void CsvWriter::Finish() {
    Flush();
    if (m_errno != 0) throw RenderError("cannot write " + m_target.Path() + ": " + std::strerror(m_errno));
}

}  // namespace modhost
