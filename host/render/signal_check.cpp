// Counting non-finite samples and noticing silence, channel by channel.
#include "host/render/signal_check.h"

#include <cmath>

namespace modhost {

// Keeps a count of non-finite samples and a silence flag per channel, updated by Add in whatever
// block sizes arrive. Warning only reads them, and reports non-finite samples ahead of silence.
// Channel indices follow the order of the labels.
SignalCheck::SignalCheck(std::vector<std::string> labels) {
    for (std::string& label : labels) m_channels.push_back(Channel{std::move(label)});
}

void SignalCheck::Add(int channel, const float* samples, int64_t count) {
    Channel& c = m_channels.at(channel);
    for (int64_t k = 0; k < count; ++k) {
        if (!std::isfinite(samples[k])) ++c.non_finite;
        // NaN compares unequal to zero, so it ends silence too; -0.0 does not.
        if (samples[k] != 0.0f) c.silent = false;
    }
}

std::string SignalCheck::Warning() const {
    std::string non_finite;
    // Having no channels does not count as silence.
    bool all_silent = !m_channels.empty();
    for (const Channel& c : m_channels) {
        all_silent = all_silent && c.silent;
        if (c.non_finite > 0)
            non_finite += (non_finite.empty() ? "" : ", ") + c.label + " (" + std::to_string(c.non_finite) + ")";
    }
    if (!non_finite.empty()) return "samples that are not finite (NaN or infinite) in " + non_finite;
    if (all_silent) return "every recorded channel is silent (0 V throughout); is Active ON where a module has it?";
    return "";
}

}  // namespace modhost
