// What the recorded channels say about a render as a whole: all silent, or holding samples
// that are not finite. Fed block by block, so it keeps nothing but counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modhost {

class SignalCheck {
public:
    explicit SignalCheck(std::vector<std::string> labels);

    void Add(int channel, const float* samples, int64_t count);

    // One line saying what is wrong, or "" when nothing is.
    std::string Warning() const;

private:
    struct Channel {
        std::string label;
        int64_t non_finite = 0;
        bool silent = true;
    };
    std::vector<Channel> m_channels;
};

}  // namespace modhost
