// CSV output, one row per sample: the time in seconds, then each pin in volts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/render/target.h"

namespace modhost {

class CsvWriter : public RenderSink {
public:
    CsvWriter(OutputTarget& target, const std::vector<ChannelInfo>& channels, double sample_rate);
    void Write(std::span<const float* const> channels, int32_t count) override;
    // Writes what is still buffered. Throws RenderError when a write failed.
    void Finish();

private:
    void Flush();

    OutputTarget& m_target;
    double m_sample_rate;
    int64_t m_row = 0;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    size_t m_row_limit;  // the most characters one row can take
    int m_errno = 0;
};

}  // namespace modhost
