// The levels a module's outputs reach over a long life: a level that grows late in a run past
// what the pin may carry (its declared range, else +/-100 V) and past every level of the run's
// start is a state that builds up (a retrigger that adds up, a counter that overflows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/validate/scenario.h"

namespace modhost::validate {

class LevelWatch {
public:
    // The first `early_samples` of the run set the peaks that later samples are held to.
    LevelWatch(const ModulePins& pins, int64_t early_samples, float sample_rate);
    // Looks at `count` samples of output `output` (by entry of ModulePins::float_outputs),
    // the first of them sample `first` of the run; fails at one that is not finite, or that
    // comes late and passes both its limit and the output's early peak.
    void See(size_t output, const float* samples, int32_t count, int64_t first);

private:
    [[noreturn]] void Fail(size_t output, float sample, int64_t at) const;

    const ModulePins& m_pins;
    int64_t m_early;
    float m_rate;
    std::vector<float> m_limits;  // by output, in samples (1.0 is 10 V)
    std::vector<float> m_peaks;   // by output: the early peak
};

}  // namespace modhost::validate
