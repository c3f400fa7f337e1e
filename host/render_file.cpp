// Temporary output files beside their final names, renamed or removed at the end.
#include "host/render_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/patch_values.h"
#include "host/render.h"

namespace modhost {

namespace {

// mkstemp creates files readable by the owner only; finished outputs get the usual mode.
void SetUsualMode(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

}  // namespace

PendingFile::PendingFile(std::string path) : m_path(std::move(path)) {
    // The temporary file would be made, but the rename onto a folder fails after the render.
    struct stat info {};
    if (stat(m_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw PatchError("cannot write " + m_path + ": it is a folder");
    std::string pattern = m_path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw PatchError("cannot write " + m_path + ": " + std::strerror(errno));
    SetUsualMode(fd);
    close(fd);
    m_temporary = name.data();
}

PendingFile::~PendingFile() {
    if (!m_committed) std::remove(m_temporary.c_str());
}

void PendingFile::Commit() {
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        throw RenderError("cannot rename " + m_temporary + " to " + m_path + ": " + std::strerror(errno));
    m_committed = true;
}

}  // namespace modhost
