// A sound file (WAV or any other libsndfile reads) read back as interleaved float frames.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace render_test {

struct Wav {
    SF_INFO info{};
    std::vector<float> frames;
};

// Empty frames when the file cannot be read.
inline Wav ReadWav(const std::filesystem::path& path) {
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (file == nullptr) return wav;
    // Read to the end: a stream written without seeking back may not say its length.
    std::vector<float> chunk(static_cast<size_t>(4096 * wav.info.channels));
    for (sf_count_t got; (got = sf_readf_float(file, chunk.data(), 4096)) > 0;)
        wav.frames.insert(wav.frames.end(), chunk.begin(), chunk.begin() + got * wav.info.channels);
    sf_close(file);
    return wav;
}

// Writes channels of equal length as a 32-bit float WAV file; false when it cannot.
inline bool WriteWav(const std::filesystem::path& path, int sample_rate, const std::vector<std::vector<float>>& channels) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const size_t length = channels.empty() ? 0 : channels[0].size();
    std::vector<float> frames;
    for (size_t k = 0; k < length; ++k)
        for (const std::vector<float>& channel : channels) frames.push_back(channel[k]);
    const bool written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(length)) ==
                         static_cast<sf_count_t>(length);
    return sf_close(file) == 0 && written;
}

}  // namespace render_test
