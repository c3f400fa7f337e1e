// Container by extension, sample type by bit depth, and the interleaving write per block.
#include "host/render/sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include <sndfile.h>

#include "host/patch/values.h"

namespace modhost {

namespace {

// Blocks are gathered to this many frames before each write, so short blocks do not cost a
// system call each.
constexpr int64_t kFramesPerWrite = 16384;

// The container libsndfile knows under this extension, 0 for none.
int ContainerForExtension(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // These two come before libsndfile's own list: "wav" is written as RF64, which SoundWriter
    // lets shrink back to plain WAV, and "aif" is a second spelling of AIFF.
    if (extension == "wav") return SF_FORMAT_RF64;
    if (extension == "aif") return SF_FORMAT_AIFF;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO info{};
        // The field is used both ways: the list index goes in, the container's format code comes
        // out.
        info.format = k;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.extension != nullptr && extension == info.extension) return info.format;
    }
    return 0;
}

// The rate and channel count only complete the struct for the check. The answer is about container
// and sample type; too many channels for a container shows up when SoundWriter opens the file.
bool Storable(int format) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    return sf_format_check(&info) != 0;
}

int SampleType(int bits) {
    switch (bits) {
        case 16:
            return SF_FORMAT_PCM_16;
        case 24:
            return SF_FORMAT_PCM_24;
        // 32 bits means float samples here, not 32-bit integers.
        case 32:
            return SF_FORMAT_FLOAT;
        default:
            throw PatchError("--bits: expected 16, 24 or 32, not " + std::to_string(bits));
    }
}

// Whether libsndfile writes this format without seeking back: tried on a pipe of our own.
bool Streams(int format) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    // A full pipe then fails the write instead of blocking, since nobody reads the other end.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open_fd(ends[1], SFM_WRITE, &info, SF_FALSE);
    // Closing may still write, so both pipe ends stay open until after it; with the read end gone,
    // a write would raise SIGPIPE. SF_FALSE above left the descriptors for this function to close.
    if (file != nullptr) sf_close(file);
    close(ends[0]);
    close(ends[1]);
    return file != nullptr;
}

}  // namespace

std::string ContainerName(int format) {
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) return "WAV";
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || info.name == nullptr) return "sound";
    const std::string name = info.name;
    // Keeps the first word of libsndfile's description, so a name starting "FLAC (" gives "FLAC";
    // a name without a space is kept whole.
    return name.substr(0, name.find(' '));
}

int ChooseSoundFormat(const OutputTarget& target, int bits) {
    const std::string& path = target.Path();
    const std::string extension = path == "-" ? "" : std::filesystem::path(path).extension().string();
    // Only a stream without an extension gets a default, AU, whose header can be written without
    // seeking back. A FIFO called out.flac is still FLAC, and a regular file without an extension
    // gets no default. The substr drops the leading dot.
    const int container = extension.empty() && target.IsStream()
                              ? SF_FORMAT_AU
                              : ContainerForExtension(extension.substr(extension.empty() ? 0 : 1));
    if (container == 0)
        throw PatchError("-o " + path + ": unknown sound file extension \"" + extension +
                         "\"; use .wav, .flac, .aiff, .w64 or .au");
    // An explicit bit depth is taken exactly or refused, never replaced by a near one.
    if (bits != 0) {
        const int format = container | SampleType(bits);
        if (!Storable(format))
            throw PatchError("--bits " + std::to_string(bits) + ": a " + ContainerName(container) +
                             " file cannot store " +
                             (bits == 32 ? std::string("32-bit floats") : std::to_string(bits) + "-bit samples"));
        return format;
    }
    // Widest first: WAV takes float at once, while FLAC has no float samples and settles on
    // 24-bit.
    for (int type : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16})
        if (Storable(container | type)) return container | type;
    throw PatchError("-o " + path + ": a " + ContainerName(container) + " file stores none of 16, 24 or 32 bits");
}

void CheckSoundOutput(const OutputTarget& target, int format, double sample_rate) {
    const std::string where = "-o " + target.Path() + ": ";
    // 44100.5 fails the first test, as does NaN, which differs from itself; infinity fails the
    // second. SoundWriter's cast of the rate to int relies on this check having run.
    if (sample_rate != std::floor(sample_rate) || sample_rate > std::numeric_limits<int>::max()) {
        std::ostringstream rate;
        rate << sample_rate;
        throw PatchError(where + "the sample rate " + rate.str() +
                         " Hz cannot be stored exactly: a sound file holds whole hertz");
    }
    if (target.IsStream() && !Streams(format))
        throw PatchError(where + "a " + ContainerName(format) +
                         " file is finished by seeking back to its header, which a FIFO or stdout cannot do; "
                         "name it .flac or .au, or write a regular file");
}

// The target must already be open and must outlive the writer, which keeps a reference to it.
// SF_FALSE leaves the descriptor with the target, so closing the sound file does not close it.
SoundWriter::SoundWriter(OutputTarget& target, int format, double sample_rate, int channels, int32_t block_size)
    : m_target(target) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sample_rate);
    info.channels = channels;
    info.format = format;
    m_file = sf_open_fd(target.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (m_file == nullptr) {
        // A header the file or device would not take (full, a size limit) is a failed write,
        // not bad input.
        if (sf_error(nullptr) == SF_ERR_SYSTEM)
            throw RenderError("cannot write " + target.Path() + ": " + sf_strerror(nullptr));
        throw PatchError("-o " + target.Path() + ": cannot write it: " + sf_strerror(nullptr));
    }
    // On closing, a file small enough for plain WAV gets an ordinary RIFF header in place of the
    // RF64 one.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) sf_command(m_file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Integer samples beyond full scale are held at it instead of wrapping round.
    if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // At least one whole block, so a block always fits once the buffer is flushed. With 256-frame
    // blocks, 64 of them fill the 16384 frames and the 65th causes the first write.
    m_capacity = std::max<int64_t>(block_size, kFramesPerWrite);
    m_frames.resize(static_cast<size_t>(m_capacity) * static_cast<size_t>(channels));
}

SoundWriter::~SoundWriter() {
    // Frames still in the buffer are dropped here; only Finish writes them. After Finish the
    // handle is null and nothing is left to close.
    if (m_file != nullptr) sf_close(m_file);
}

// Needs as many channels as the constructor was given, and no more frames than its block size.
// After a failure further blocks are ignored, and Finish reports it.
void SoundWriter::Write(std::span<const float* const> channels, int32_t count) {
    if (m_failed) return;
    if (m_used + count > m_capacity) Flush();
    const size_t width = channels.size();
    float* frames = m_frames.data() + static_cast<size_t>(m_used) * width;
    for (size_t c = 0; c < width; ++c) {
        const float* samples = channels[c];
        // Interleaves by frame: with 2 channels and 256 frames already held, sample k of channel 1
        // lands at 512 + 2k + 1.
        for (int32_t k = 0; k < count; ++k) frames[static_cast<size_t>(k) * width + c] = samples[k];
    }
    m_used += count;
}

void SoundWriter::Flush() {
    // Fewer frames written than asked for counts as failure. The message is copied at once,
    // because the handle is gone by the time Finish throws.
    if (!m_failed && m_used > 0 && sf_writef_float(m_file, m_frames.data(), m_used) != m_used) {
        m_failed = true;
        m_error = sf_strerror(m_file);
    }
    // Emptied after a failure as well, so the buffer cannot overrun.
    m_used = 0;
}

// Call this before the target's Commit: closing can still write header fields through the target's
// descriptor.
void SoundWriter::Finish() {
    Flush();
    const int closed = sf_close(m_file);
    // Cleared before either throw, so the destructor does not close the file a second time.
    m_file = nullptr;
    // A failed write is reported ahead of a failed close, as the earlier cause.
    if (m_failed) throw RenderError("cannot write " + m_target.Path() + ": " + m_error);
    if (closed != 0) throw RenderError("cannot write " + m_target.Path() + ": " + sf_error_number(closed));
}

}  // namespace modhost
