// WAV output through libsndfile.
#include "host/render_wav.h"

#include <cmath>
#include <memory>
#include <vector>

#include <sndfile.h>

namespace modhost {

void WriteWav(const Recording& recording, const std::string& path) {
    SF_INFO info{};
    // SF_INFO holds a whole number of hertz, so a fractional rate is rounded to the nearest one.
    info.samplerate = static_cast<int>(std::lround(recording.sample_rate));
    info.channels = static_cast<int>(recording.channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    // No handle exists after a failed open, so the reason is asked for with a null one.
    if (!file) throw RenderError("cannot write " + path + ": " + sf_strerror(nullptr));

    // Interleaving a block of frames at a time keeps the extra memory small.
    constexpr int64_t kFrames = 4096;
    const int64_t length = recording.Length();
    std::vector<float> frames(static_cast<size_t>(kFrames * info.channels));
    for (int64_t start = 0; start < length; start += kFrames) {
        // The last block may be short: 10000 frames go out as 4096, 4096 and 1808.
        const int64_t count = std::min(kFrames, length - start);
        for (int64_t k = 0; k < count; ++k)
            for (int c = 0; c < info.channels; ++c)
                frames[k * info.channels + c] = recording.channels[c].samples[start + k];
        // The count is in frames, not single floats, so it is compared with `count` whatever the
        // number of channels.
        if (sf_writef_float(file.get(), frames.data(), count) != count)
            throw RenderError("cannot write " + path + ": " + sf_strerror(file.get()));
    }
}

}  // namespace modhost
