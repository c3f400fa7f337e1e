// Rendering a patch block by block, each block handed to the sinks that write it out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/patch/patch.h"

namespace modhost {

// Something that went wrong while rendering or writing results (not the patch's fault).
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a recorded channel is, for headers, titles and summaries.
struct ChannelInfo {
    std::string label;   // "module.pin"
    std::string module;  // the module's display name
};

std::vector<ChannelInfo> DescribeChannels(Patch& patch);

// Takes the recorded samples of each block as it is rendered. Write runs on the block path:
// it allocates nothing and throws nothing; a sink that fails keeps its failure to report it
// when the render is over.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    // channels[c] holds `count` samples of recorded channel c.
    virtual void Write(std::span<const float* const> channels, int32_t count) = 0;
};

// Told after every block: samples done and samples in all.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// Renders `length` samples of an opened patch from its current clock, block by block, and
// hands every block to every sink.
void Render(Patch& patch, int64_t length, std::span<RenderSink* const> sinks, const RenderProgress& progress = {});

// A whole render held in memory, for short renders that are looked at sample by sample.
struct Channel : ChannelInfo {
    std::vector<float> samples;
};

struct Recording {
    double sample_rate = 0.0;
    std::vector<Channel> channels;
    int64_t Length() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].samples.size()); }
};

Recording Render(Patch& patch, int64_t length);

}  // namespace modhost
