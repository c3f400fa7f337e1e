// Container by extension, sample type by bit depth, and the interleaving write per block.
#include "host/render/sound.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include <sndfile.h>

#include "host/patch/values.h"
#include "host/render/au_header.h"
#include "host/render/cleanup.h"
#include "host/render/wav_header.h"

namespace modhost {

namespace {

// Blocks are gathered to this many frames before each write, so short blocks do not cost a
// system call each.
constexpr int64_t kFramesPerWrite = 16384;

// The container libsndfile knows under this extension or type name, 0 for none.
int ContainerForExtension(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "wav") return SF_FORMAT_WAV;
    if (extension == "aif") return SF_FORMAT_AIFF;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO info{};
        info.format = k;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.extension != nullptr && extension == info.extension) return info.format;
    }
    return 0;
}

bool IsWav(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV; }
bool IsAu(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AU; }
// Containers whose header this host writes itself, sizes and all, in front of raw samples.
bool HasOwnHeader(int format) { return IsWav(format) || IsAu(format); }

std::string SystemReason(int error) { return std::strerror(error); }

int BitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        default:
            return 32;
    }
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

// Where libsndfile's bytes go for a file with a header of this host's own (WAV, AU: the
// samples follow it) and for any stream: straight to the descriptor, in order. An encoder
// that goes back to rewrite its header (FLAC's totals) is let go back, but what it writes
// there is dropped: on a pipe it would land at the end. The header goes out with the first
// samples in one write, since a reader that guesses the type from the first bytes of a pipe
// (sox) needs them there together. A FLAC stream gets its total sample count written into
// its first STREAMINFO block as it passes, as an encoder that cannot seek writes it.
struct SampleSink {
    int fd = -1;
    sf_count_t written = 0;   // after the header
    sf_count_t position = 0;  // where the encoder believes it is; below `written` after a seek back
    std::vector<uint8_t> header;
    bool header_written = false;
    std::optional<uint64_t> flac_total;  // the frames to write into a FLAC stream's STREAMINFO
    int error = 0;                       // errno of the write that failed
};

// The bytes of the STREAMINFO total sample count in a FLAC stream ("fLaC", the block's
// header, then 13.5 bytes of other fields): its top four bits share byte 21 with the bits
// per sample.
constexpr sf_count_t kFlacTotalFirst = 21;
constexpr sf_count_t kFlacTotalEnd = 26;

uint8_t FlacTotalByte(uint64_t total, sf_count_t at, uint8_t original) {
    if (at == kFlacTotalFirst) return static_cast<uint8_t>((original & 0xF0) | ((total >> 32) & 0x0F));
    return static_cast<uint8_t>(total >> (8 * (kFlacTotalEnd - 1 - at)));
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, int& error) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put = write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : EIO;
            EndIfStdoutClosed(fd, error);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// The header and the first bytes in one system call (and no copy, which would allocate
// during the render); what a short write leaves is sent after it.
bool WriteHeader(SampleSink& sink, const uint8_t* first, size_t count) {
    sink.header_written = true;
    iovec pieces[2] = {{sink.header.data(), sink.header.size()}, {const_cast<uint8_t*>(first), count}};
    ssize_t put = -1;
    do put = writev(sink.fd, pieces, count > 0 ? 2 : 1);
    while (put < 0 && errno == EINTR);
    if (put < 0) {
        sink.error = errno;
        EndIfStdoutClosed(sink.fd, sink.error);
        return false;
    }
    const size_t sent = static_cast<size_t>(put);
    const size_t header_left = sent < sink.header.size() ? sink.header.size() - sent : 0;
    const size_t first_sent = sent > sink.header.size() ? sent - sink.header.size() : 0;
    return WriteAll(sink.fd, sink.header.data() + sink.header.size() - header_left, header_left, sink.error) &&
           WriteAll(sink.fd, first + first_sent, count - first_sent, sink.error);
}

// Bytes at the end of the stream: the part that holds a FLAC stream's total is sent as a
// patched copy of at most five bytes.
bool Append(SampleSink& sink, const uint8_t* data, size_t count) {
    const sf_count_t from = sink.written, to = sink.written + static_cast<sf_count_t>(count);
    if (!sink.flac_total || to <= kFlacTotalFirst || from >= kFlacTotalEnd)
        return WriteAll(sink.fd, data, count, sink.error);
    const sf_count_t first = std::max(from, kFlacTotalFirst), end = std::min(to, kFlacTotalEnd);
    uint8_t patched[kFlacTotalEnd - kFlacTotalFirst];
    for (sf_count_t at = first; at < end; ++at)
        patched[at - first] = FlacTotalByte(*sink.flac_total, at, data[at - from]);
    const size_t before = static_cast<size_t>(first - from), inside = static_cast<size_t>(end - first);
    return WriteAll(sink.fd, data, before, sink.error) && WriteAll(sink.fd, patched, inside, sink.error) &&
           WriteAll(sink.fd, data + before + inside, count - before - inside, sink.error);
}

sf_count_t SinkLength(void* user) { return static_cast<SampleSink*>(user)->written; }

sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
    SampleSink& sink = *static_cast<SampleSink*>(user);
    const sf_count_t at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? sink.position + offset : sink.written + offset;
    if (at < 0 || at > sink.written) return -1;
    sink.position = at;
    return at;
}

sf_count_t SinkRead(void*, sf_count_t, void*) { return 0; }

sf_count_t SinkWrite(const void* bytes, sf_count_t count, void* user) {
    SampleSink& sink = *static_cast<SampleSink*>(user);
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (sink.position != sink.written) {
        sink.position = std::min(sink.position + count, sink.written);
        return count;
    }
    const bool ok = sink.header_written || sink.header.empty() ? Append(sink, data, static_cast<size_t>(count))
                                                               : WriteHeader(sink, data, static_cast<size_t>(count));
    if (!ok) return 0;
    sink.written += count;
    sink.position = sink.written;
    return count;
}

sf_count_t SinkTell(void* user) { return static_cast<SampleSink*>(user)->position; }

}  // namespace

struct SoundWriter::Sink {
    SampleSink sink;
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
};

std::string ContainerName(int format) {
    if (IsWav(format)) return "WAV";
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || info.name == nullptr) return "sound";
    const std::string name = info.name;
    return name.substr(0, name.find(' '));
}

namespace {

// "a FLAC", "an AIFF": the container's name with its article, as the name is read aloud.
std::string AContainer(int format) {
    const std::string name = ContainerName(format);
    return (std::string_view("AEIOU").find(name.front()) != std::string_view::npos ? "an " : "a ") + name;
}

}  // namespace

std::string SoundFormatName(int format) {
    const int bits = BitsOf(format);
    return ContainerName(format) + ", " + std::to_string(bits) + (bits == 32 ? "-bit float" : "-bit");
}

int ChooseSoundFormat(const OutputTarget& target, int bits, const std::string& type) {
    const std::string& path = target.Path();
    const std::string extension = path == "-" ? "" : std::filesystem::path(path).extension().string();
    int container = 0;
    if (!type.empty()) {
        container = ContainerForExtension(type);
        if (container == 0)
            throw PatchError("-t " + type + ": unknown sound file type; use wav, flac, aiff, w64, au or raw");
    } else if (extension.empty() && target.IsStream()) {
        container = SF_FORMAT_WAV;
    } else {
        container = ContainerForExtension(extension.substr(extension.empty() ? 0 : 1));
    }
    if (container == 0)
        throw PatchError("-o " + path + ": unknown sound file extension \"" + extension +
                         "\"; use .wav, .flac, .aiff, .w64, .au or .raw, or name the type with -t");
    if (bits != 0) {
        const int format = container | SampleType(bits);
        if (!Storable(format))
            throw PatchError("--bits " + std::to_string(bits) + ": " + AContainer(container) +
                             " file cannot store " +
                             (bits == 32 ? std::string("32-bit floats") : std::to_string(bits) + "-bit samples"));
        return format;
    }
    for (int sample_type : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16})
        if (Storable(container | sample_type)) return container | sample_type;
    throw PatchError("-o " + path + ": " + AContainer(container) + " file stores none of 16, 24 or 32 bits");
}

void CheckSoundOutput(const OutputTarget& target, int format, double sample_rate) {
    const std::string where = "-o " + target.Path() + ": ";
    if (sample_rate != std::floor(sample_rate) || sample_rate > std::numeric_limits<int>::max()) {
        std::ostringstream rate;
        rate << sample_rate;
        throw PatchError(where + "the sample rate " + rate.str() +
                         " Hz cannot be stored exactly: a sound file holds whole hertz");
    }
    if (target.IsStream() && !HasOwnHeader(format) && !Streams(format))
        throw PatchError(where + AContainer(format) +
                         " file is finished by seeking back to its header, which a FIFO or stdout cannot do; "
                         "use -t wav, flac, au or raw, or write a regular file");
}

SoundWriter::SoundWriter(OutputTarget& target, int format, double sample_rate, int channels, int32_t block_size,
                         int64_t frames)
    : m_target(target), m_format(format) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sample_rate);
    info.channels = channels;
    info.format = format;
    const int bits = BitsOf(format);
    if (HasOwnHeader(format) || target.IsStream()) {
        m_sink = std::make_unique<Sink>();
        SampleSink& sink = m_sink->sink;
        sink.fd = target.Descriptor();
        // The length is known before the render: every header carries it from the start.
        m_data_bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bits / 8);
        if (IsWav(format)) {
            sink.header = WavHeader({channels, info.samplerate, bits}, m_data_bytes);
            info.format = SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (format & SF_FORMAT_SUBMASK);
        } else if (IsAu(format)) {
            sink.header = AuHeader(channels, info.samplerate, bits, m_data_bytes);
            info.format = SF_FORMAT_RAW | SF_ENDIAN_BIG | (format & SF_FORMAT_SUBMASK);
        } else if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
            sink.flac_total = static_cast<uint64_t>(frames);
        }
        m_file = sf_open_virtual(&m_sink->io, SFM_WRITE, &info, &sink);
    } else {
        m_file = sf_open_fd(target.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    }
    if (m_file == nullptr) {
        // A header the file or device would not take (full, a size limit) is a failed write,
        // not bad input.
        if (sf_error(nullptr) == SF_ERR_SYSTEM)
            throw RenderError("cannot write " + target.Path() + ": " +
                              SystemReason(m_sink && m_sink->sink.error != 0 ? m_sink->sink.error : errno));
        throw PatchError("-o " + target.Path() + ": cannot write it: " + sf_strerror(nullptr));
    }
    // Integer samples beyond full scale are held at it instead of wrapping round.
    if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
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
    if (!m_failed && m_used > 0 && sf_writef_float(m_file, m_frames.data(), m_used) != m_used) {
        m_failed = true;
        m_error = FailedWriteReason();
    }
    m_used = 0;
}

// The system's reason for the write that failed: the sink's own errno, else libsndfile's
// errno for a write it made itself, else libsndfile's message.
std::string SoundWriter::FailedWriteReason() const {
    if (m_sink && m_sink->sink.error != 0) return SystemReason(m_sink->sink.error);
    if (sf_error(m_file) == SF_ERR_SYSTEM && errno != 0) return SystemReason(errno);
    return sf_strerror(m_file);
}

void SoundWriter::Finish() {
    Flush();
    if (m_failed) {
        sf_close(m_file);
        m_file = nullptr;
        throw RenderError("cannot write " + m_target.Path() + ": " + m_error);
    }
    errno = 0;
    const int closed = sf_close(m_file);
    if (closed != 0) {
        const std::string why = closed == SF_ERR_SYSTEM && errno != 0 ? SystemReason(errno) : sf_error_number(closed);
        m_file = nullptr;
        throw RenderError("cannot write " + m_target.Path() + ": " + why);
    }
    m_file = nullptr;
    if (!m_sink) return;
    SampleSink& sink = m_sink->sink;
    if (m_sink->sink.error != 0) throw RenderError("cannot write " + m_target.Path() + ": " + SystemReason(sink.error));
    if (!sink.header_written && !sink.header.empty() && !WriteHeader(sink, nullptr, 0))
        throw RenderError("cannot write " + m_target.Path() + ": " + SystemReason(sink.error));
    // RIFF chunks are padded to an even size.
    const uint8_t pad = 0;
    if (IsWav(m_format) && (m_data_bytes & 1) != 0 && !WriteAll(sink.fd, &pad, 1, sink.error))
        throw RenderError("cannot write " + m_target.Path() + ": " + SystemReason(sink.error));
}

}  // namespace modhost
