// Loading a private copy of a module library through an anonymous memory file.
#include "lv2/private_library.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modhost::lv2 {

namespace {

// Every byte of `from` into `to`; false on a read or write error.
bool CopyAll(int from, int to) {
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = write(to, chunk + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR) return false;
            if (put > 0) written += put;
        }
    }
}

}  // namespace

PrivateLibrary::PrivateLibrary(const std::string& path) {
    const int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) throw LoadError(path + ": " + std::strerror(errno));
    m_fd = memfd_create("module", MFD_CLOEXEC);
    const bool copied = m_fd >= 0 && CopyAll(source, m_fd);
    const int copy_error = errno;
    close(source);
    if (!copied) {
        if (m_fd >= 0) close(m_fd);
        throw LoadError(path + ": no private copy: " + std::strerror(copy_error));
    }
    try {
        m_library = ModuleLibrary::Load("/proc/self/fd/" + std::to_string(m_fd));
    } catch (...) {
        close(m_fd);
        throw;
    }
}

PrivateLibrary::~PrivateLibrary() {
    m_library.reset();
    close(m_fd);
}

}  // namespace modhost::lv2
