// The render loop: whole blocks, a shorter last one, each handed to the sinks.
#include "host/render/render.h"

#include <algorithm>

namespace modhost {

// Renders a patch in blocks and passes each block to a list of sinks in turn. Channels keep the
// patch's recording order, both in the descriptions and in the pointers given to sinks, so one
// index means the same pin in both. The in-memory variant is the same loop with a single private
// sink that appends to a Recording.
std::vector<ChannelInfo> DescribeChannels(Patch& patch) {
    std::vector<ChannelInfo> channels;
    for (int channel = 0; channel < patch.RecordCount(); ++channel) {
        const PinRef pin = patch.RecordedPin(channel);
        channels.push_back({patch.Label(pin), patch.Module(pin.node).Library()->Description().name});
    }
    return channels;
}

void Render(Patch& patch, int64_t length, std::span<RenderSink* const> sinks, const RenderProgress& progress) {
    std::vector<const float*> channels(static_cast<size_t>(patch.RecordCount()));
    for (int64_t done = 0; done < length;) {
        // With a block size of 256 and a length of 1000 the counts are 256, 256, 256 and 232; a
        // length of 0 renders nothing.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), length - done));
        patch.RenderBlock(count);
        for (size_t channel = 0; channel < channels.size(); ++channel)
            channels[channel] = patch.Recorded(static_cast<int>(channel));
        for (RenderSink* sink : sinks) sink->Write(channels, count);
        done += count;
        if (progress) progress(done, length);
    }
}

namespace {

class RecordingSink : public RenderSink {
public:
    explicit RecordingSink(Recording& recording) : m_recording(recording) {}
    void Write(std::span<const float* const> channels, int32_t count) override {
        for (size_t c = 0; c < channels.size(); ++c)
            m_recording.channels[c].samples.insert(m_recording.channels[c].samples.end(), channels[c],
                                                   channels[c] + count);
    }

private:
    Recording& m_recording;
};

}  // namespace

Recording Render(Patch& patch, int64_t length) {
    Recording recording;
    recording.sample_rate = patch.SampleRate();
    for (ChannelInfo& info : DescribeChannels(patch)) {
        Channel& channel = recording.channels.emplace_back();
        static_cast<ChannelInfo&>(channel) = std::move(info);
        // Room for the whole render up front, so the sink's appends do not reallocate inside the
        // block loop.
        channel.samples.reserve(static_cast<size_t>(length));
    }
    RecordingSink sink(recording);
    RenderSink* const sinks[] = {&sink};
    Render(patch, length, sinks);
    return recording;
}

}  // namespace modhost
