// Sound files read back with libsndfile, for tests of what `modhost render` wrote.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace render_test {

struct Sound {
    SF_INFO info{};
    std::vector<float> frames;  // interleaved
};

inline Sound ReadSound(const std::filesystem::path& path) {
    Sound sound;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (file == nullptr) return sound;
    // Read to the end: a stream written without seeking back may not say its length.
    std::vector<float> chunk(static_cast<size_t>(4096 * sound.info.channels));
    for (sf_count_t got; (got = sf_readf_float(file, chunk.data(), 4096)) > 0;)
        sound.frames.insert(sound.frames.end(), chunk.begin(), chunk.begin() + got * sound.info.channels);
    sf_close(file);
    return sound;
}

}  // namespace render_test
