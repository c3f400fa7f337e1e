// A WAV file read back as interleaved float frames.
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
    wav.frames.resize(static_cast<size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(file, wav.frames.data(), wav.info.frames);
    sf_close(file);
    return wav;
}

}  // namespace render_test
