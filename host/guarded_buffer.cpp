// Guard pages around a sample buffer: one mapping, its first and last page made inaccessible.
#include "host/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace modhost {

GuardedBuffer::GuardedBuffer(int32_t samples, Flush flush) : m_size(samples) {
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
}

GuardedBuffer::~GuardedBuffer() { munmap(m_mapping, m_mapping_bytes); }

}  // namespace modhost
