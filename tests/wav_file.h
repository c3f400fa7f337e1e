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

}  // namespace render_test
