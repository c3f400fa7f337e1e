// Watching the levels of a long run's outputs against their limits and their early peaks.
#include "host/validate/output_levels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

// 100 V, where no declared range says otherwise: ten times a patch's usual full scale.
constexpr float kDefaultLimit = 10.0f;

}  // namespace

LevelWatch::LevelWatch(const ModulePins& pins, int64_t early_samples, float sample_rate)
    : m_pins(pins), m_early(early_samples), m_rate(sample_rate), m_peaks(pins.float_outputs.size(), 0.0f) {
    for (int32_t pin : pins.float_outputs) {
        // A range's limit is its larger end in size: one from -0.5 to 0.8 gives 0.8. The limits
        // are pushed in the order of float_outputs, so that See and Fail find limit and peak under
        // the same index.
        const std::optional<VoltRange> range = SampleRange(pins, pin);
        m_limits.push_back(range ? static_cast<float>(std::max(std::fabs(range->low), std::fabs(range->high)))
                                 : kDefaultLimit);
    }
}

// Blocks must come in order of time, because late samples are judged by the peak the early ones
// left.
void LevelWatch::See(size_t output, const float* samples, int32_t count, int64_t first) {
    // With an early span of 960000, a call with first 0 and count 1440000 has 960000 early samples
    // and 480000 late ones. The clamp comes before the cast, so a first beyond 2^31 gives 0.
    const int32_t early = static_cast<int32_t>(std::clamp<int64_t>(m_early - first, 0, count));
    float& peak = m_peaks[output];
    for (int32_t k = 0; k < early; ++k) {
        const float level = std::fabs(samples[k]);
        // The negated comparison catches NaN as well as infinity; early samples are not held to
        // the limit.
        if (!(level <= FLT_MAX)) Fail(output, samples[k], first + k);
        peak = std::max(peak, level);
    }
    // Late samples, in one pass that gives the largest and whether all are finite.
    const float limit = std::max(peak, m_limits[output]);
    float largest = 0.0f;
    bool finite = true;
    for (int32_t k = early; k < count; ++k) {
        const float level = std::fabs(samples[k]);
        // A NaN compares false and would not show in largest, so finite has to carry it.
        finite = finite && level <= FLT_MAX;
        largest = level > largest ? level : largest;
    }
    if (finite && largest <= limit) return;
    // This second pass finds the first offending sample for the message.
    for (int32_t k = early; k < count; ++k)
        if (!(std::fabs(samples[k]) <= limit)) Fail(output, samples[k], first + k);
}

void LevelWatch::Fail(size_t output, float sample, int64_t at) const {
    std::ostringstream text;
    text << "after " << static_cast<double>(at) / m_rate << " s (sample " << at << "), output "
         << m_pins.Name(m_pins.float_outputs[output]) << " is ";
    if (!std::isfinite(sample)) {
        text << FloatText(sample) << " although every input is finite";
    } else {
        text << FloatText(sample * 10.0f) << " V, beyond the +/-" << FloatText(m_limits[output] * 10.0f)
             << " V it may carry and the " << FloatText(m_peaks[output] * 10.0f) << " V it reached in its first "
             << static_cast<double>(m_early) / m_rate << " s";
    }
    throw CheckFailure(text.str());
}

}  // namespace modhost::validate
