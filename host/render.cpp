// The render loop: whole blocks, a shorter last one, recorded pins copied after each.
#include "host/render.h"

#include <algorithm>

namespace modhost {

Recording Render(Patch& patch, int64_t length, const RenderProgress& progress) {
    Recording recording;
    recording.sample_rate = patch.SampleRate();
    // Channels are added in the patch's recording order, so the same index serves both sides in
    // the copy loop below.
    for (int channel = 0; channel < patch.RecordCount(); ++channel) {
        const PinRef pin = patch.RecordedPin(channel);
        Channel& recorded = recording.channels.emplace_back();
        recorded.label = patch.Label(pin);
        recorded.module = patch.Module(pin.node).Library()->Description().name;
        recorded.samples.reserve(static_cast<size_t>(length));
    }
    for (int64_t done = 0; done < length;) {
        // With blocks of 64 and a length of 150 the counts are 64, 64 and 22.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), length - done));
        patch.RenderBlock(count);
        for (int channel = 0; channel < patch.RecordCount(); ++channel) {
            // The pointer covers just the block rendered above, so its samples are copied out
            // before the next RenderBlock.
            const float* samples = patch.Recorded(channel);
            std::vector<float>& out = recording.channels[channel].samples;
            out.insert(out.end(), samples, samples + count);
        }
        done += count;
        // Calling an empty std::function throws, and the default argument is empty.
        if (progress) progress(done, length);
    }
    return recording;
}

}  // namespace modhost
