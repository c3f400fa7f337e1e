// Rendering a patch into recorded channels held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/patch.h"

namespace modhost {

// Something that went wrong while rendering or writing results (not the patch's fault).
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Channel {
    std::string label;   // "module.pin"
    std::string module;  // the module's display name
    std::vector<float> samples;
};

struct Recording {
    double sample_rate = 0.0;
    std::vector<Channel> channels;
    int64_t Length() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].samples.size()); }
};

// Told after every block: samples done and samples in all.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// Renders `length` samples of an opened patch from its current clock, block by block.
Recording Render(Patch& patch, int64_t length, const RenderProgress& progress = {});

}  // namespace modhost
