// Sound files through libsndfile, written block by block: one channel per recorded pin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/render/target.h"

typedef struct sf_private_tag SNDFILE;

namespace modhost {

// The libsndfile format word for an output: the container from `type` ("wav", "flac", "au",
// "raw", ...) when given, else from its path's extension (a stream without one, stdout
// among them, is WAV), the sample type from `bits` (16, 24, 32 = float; 0: 32 where the
// container stores floats, else 24 or 16). Type and extension are taken in any case. WAV
// and AU files get a header of this host's own (host/render/wav_header.h, au_header.h);
// WAV becomes RF64 past 4 GiB. Throws PatchError.
int ChooseSoundFormat(const OutputTarget& target, int bits, const std::string& type = "");

// "WAV", "FLAC": the container's name for messages.
std::string ContainerName(int format);
// "WAV, 32-bit float", "FLAC, 24-bit": the container and its sample type.
std::string SoundFormatName(int format);

// Refuses, before anything is opened, a rate the file cannot store exactly and a format
// that cannot be written to a stream. Throws PatchError.
void CheckSoundOutput(const OutputTarget& target, int format, double sample_rate);

class SoundWriter : public RenderSink {
public:
    // Starts the file on the opened target, so a format that cannot hold this many channels
    // is bad input known before the render; `frames` is the render's length, which every
    // header states, on streams too. Throws PatchError, or RenderError when the first write
    // fails.
    SoundWriter(OutputTarget& target, int format, double sample_rate, int channels, int32_t block_size,
                int64_t frames);
    ~SoundWriter() override;
    void Write(std::span<const float* const> channels, int32_t count) override;
    // Completes the file. Throws RenderError when a write failed.
    void Finish();

private:
    void Flush();
    std::string FailedWriteReason() const;
    struct Sink;

    OutputTarget& m_target;
    int m_format;
    std::unique_ptr<Sink> m_sink;  // WAV files and streams: where libsndfile's bytes go
    SNDFILE* m_file = nullptr;
    std::vector<float> m_frames;  // interleaved, written when full
    int64_t m_capacity = 0;       // frames
    int64_t m_used = 0;
    uint64_t m_data_bytes = 0;  // the samples' bytes a header of this host's own announces
    bool m_failed = false;
    std::string m_error;
};

}  // namespace modhost
