// A sample buffer with inaccessible pages on both sides, flush against one of them, so that
// a module reading or writing one sample outside it faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace modhost {

class GuardedBuffer {
public:
    // Which guard page the samples touch: the one after the last sample or the one before the first.
    enum class Flush { After, Before };

    // `name` (kept, not copied) says whose buffer it is when a fault is reported.
    GuardedBuffer(int32_t samples, Flush flush, const char* name);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    float* Samples() const { return m_samples; }
    int32_t Size() const { return m_size; }

    // From now on a fault in a guard page writes to stderr which sample of which buffer was
    // touched, before the process dies of it as it would have.
    static void ReportFaults();

private:
    void* m_mapping = nullptr;
    size_t m_mapping_bytes = 0;
    float* m_samples = nullptr;
    int32_t m_size = 0;
};

}  // namespace modhost
