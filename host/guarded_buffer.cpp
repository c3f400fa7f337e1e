// Guard pages around a sample buffer: one mapping, its first and last page made inaccessible;
// and the fault handler that names the buffer a stray access belongs to.
#include "host/guarded_buffer.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define MODHOST_RTSAN 1
#endif
#endif

namespace modhost {

namespace {

// The live buffers, in plain storage the fault handler may read.
struct LiveBuffer {
    const char* mapping_start;
    const char* mapping_end;
    const float* samples;
    int32_t size;
    const char* name;
};
constexpr int kMaxLive = 256;
LiveBuffer g_live[kMaxLive];
struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

void Append(char* text, size_t capacity, const char* piece) {
    const size_t used = std::strlen(text);
    size_t k = 0;
    while (piece[k] != '\0' && used + k + 1 < capacity) {
        text[used + k] = piece[k];
        ++k;
    }
    text[used + k] = '\0';
}

void AppendNumber(char* text, size_t capacity, long long value) {
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    char number[26];
    int k = 0;
    if (value < 0) number[k++] = '-';
    while (n > 0) number[k++] = digits[--n];
    number[k] = '\0';
    Append(text, capacity, number);
}

void OnFault(int signal, siginfo_t* info, void*) {
#ifdef MODHOST_RTSAN
    // The fault comes from inside a process call, where the real-time sanitizer forbids the
    // write below: its report would hide which buffer was touched. The process ends anyway.
    __rtsan_disable();
#endif
    const char* address = static_cast<const char*>(info->si_addr);
    for (const LiveBuffer& buffer : g_live) {
        if (buffer.mapping_start == nullptr || address < buffer.mapping_start || address >= buffer.mapping_end)
            continue;
        const long long sample = (address - reinterpret_cast<const char*>(buffer.samples)) /
                                 static_cast<long long>(sizeof(float));
        char text[256] = "guard page hit: sample ";
        AppendNumber(text, sizeof text, sample);
        Append(text, sizeof text, " of the ");
        AppendNumber(text, sizeof text, buffer.size);
        Append(text, sizeof text, "-sample buffer of pin ");
        Append(text, sizeof text, buffer.name);
        Append(text, sizeof text, "\n");
        const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
        (void)ignored;
        break;
    }
    // Back to the handler before (a sanitizer's, or the default action): the faulting access
    // runs again and ends the process as it would have.
    sigaction(signal, signal == SIGSEGV ? &g_previous_segv : &g_previous_bus, nullptr);
}

}  // namespace

GuardedBuffer::GuardedBuffer(int32_t samples, Flush flush, const char* name) : m_size(samples) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = static_cast<size_t>(samples) * sizeof(float);
    const size_t data_bytes = (bytes + page - 1) / page * page;
    m_mapping_bytes = data_bytes + 2 * page;
    m_mapping = mmap(nullptr, m_mapping_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_mapping == MAP_FAILED) throw std::bad_alloc();
    char* data = static_cast<char*>(m_mapping) + page;
    if (mprotect(data, data_bytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(m_mapping, m_mapping_bytes);
        throw std::bad_alloc();
    }
    char* first = flush == Flush::After ? data + data_bytes - bytes : data;
    m_samples = reinterpret_cast<float*>(first);
    for (LiveBuffer& live : g_live) {
        if (live.mapping_start != nullptr) continue;
        live = {static_cast<const char*>(m_mapping), static_cast<const char*>(m_mapping) + m_mapping_bytes, m_samples,
                m_size, name};
        break;
    }
}

GuardedBuffer::~GuardedBuffer() {
    for (LiveBuffer& live : g_live)
        if (live.mapping_start == m_mapping) live = LiveBuffer{};
    munmap(m_mapping, m_mapping_bytes);
}

void GuardedBuffer::ReportFaults() {
    struct sigaction action {};
    action.sa_sigaction = &OnFault;
    // On the thread's alternate stack where it has one, so that a stack overflow is reported.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous_segv);
    sigaction(SIGBUS, &action, &g_previous_bus);
}

}  // namespace modhost
