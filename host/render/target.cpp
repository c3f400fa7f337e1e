// Output paths classified and opened: regular files through a temporary, streams in place.
#include "host/render/target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/patch/values.h"
#include "host/render/render.h"
#include "host/render/cleanup.h"

namespace modhost {

namespace {

namespace fs = std::filesystem;

// The device number is part of the identity because inode numbers repeat across file systems:
// device 5, inode 77 gives "inode 5:77". The leading word keeps it distinct from the "path ..."
// identities of files that do not exist yet.
std::string InodeIdentity(const struct stat& info) {
    return "inode " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
    throw PatchError("cannot write " + path + ": " + why);
}

// Follows symbolic links by their text, for a link whose target does not exist yet.
fs::path FollowLinks(const std::string& path) {
    fs::path current = path;
    // The limit ends a cycle of links, which would otherwise loop forever; it is reported as
    // ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // A name that is missing or is no link ends the walk, so a dangling chain yields the path
        // where the file would be created.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        const fs::path target = fs::read_symlink(current);
        // A relative link counts from the folder that holds it: /a/out pointing to b/x gives
        // /a/b/x.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    CannotWrite(path, std::strerror(ELOOP));
}

// mkstemp creates files readable by the owner only; finished outputs get the usual mode.
void SetUsualMode(int fd) {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// A rename that fails with EEXIST instead of replacing a file at `to`, in one step: the
// kernel's no-replace rename, else a hard link (which never replaces) where the file system
// lacks it. Only a file system with neither falls back to a look before an ordinary rename.
int RenameUnlessTaken(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only these errors mean the no-replace rename is unsupported; others, EEXIST among them, go
    // to the caller with errno intact.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str());
    if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    struct stat info {};
    // lstat, unlike stat, also finds a dangling link, so that counts as taken too.
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

}  // namespace

std::string ExistingFileIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? InodeIdentity(info) : std::string();
}

// Classifies the path without creating anything, so a bad one fails as a PatchError before Open.
// Streams leave m_destination empty; other paths get the final name that Commit renames to.
OutputTarget::OutputTarget(std::string path) : m_path(std::move(path)) {
    struct stat info {};
    if (IsStdout()) {
        if (fstat(STDOUT_FILENO, &info) != 0) CannotWrite("stdout", std::strerror(errno));
        m_identity = InodeIdentity(info);
        return;
    }
    if (stat(m_path.c_str(), &info) == 0) {
        m_identity = InodeIdentity(info);
        if (S_ISDIR(info.st_mode)) CannotWrite(m_path, "it is a folder");
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return;
        if (!S_ISREG(info.st_mode)) CannotWrite(m_path, "it is neither a file, a FIFO nor a character device");
        // realpath also resolves links the kernel makes, such as /dev/stdout onto a file.
        char* resolved = realpath(m_path.c_str(), nullptr);
        if (resolved == nullptr) CannotWrite(m_path, std::strerror(errno));
        m_destination = resolved;
        std::free(resolved);
    } else {
        if (errno != ENOENT) CannotWrite(m_path, std::strerror(errno));
        // Renaming onto the link itself would replace it, so the destination is the file it points
        // to.
        m_destination = FollowLinks(m_path).string();
        std::error_code error;
        const fs::path folder = fs::path(m_destination).parent_path();
        // Resolving the folder gives "out.wav" and "./out.wav" the same identity, and makes a
        // missing folder fail here.
        const fs::path resolved_folder = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
        if (error) CannotWrite(m_path, error.message());
        m_identity = "path " + (resolved_folder / fs::path(m_destination).filename()).string();
    }
}

void OutputTarget::Open() {
    if (IsStdout()) {
        m_descriptor = STDOUT_FILENO;
        return;
    }
    if (IsStream()) {
        m_descriptor = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_descriptor < 0) CannotWrite(m_path, std::strerror(errno));
        return;
    }
    // The temporary sits beside its destination because a rename cannot cross file systems.
    std::string pattern = m_destination + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (m_descriptor < 0) CannotWrite(m_path, std::strerror(errno));
    SetUsualMode(m_descriptor);
    m_temporary = name.data();
    m_registered = RemoveOnSignal(m_temporary.c_str());
}

OutputTarget::~OutputTarget() { Discard(); }

// Can be called repeatedly: each step resets its state, so after a successful Commit the
// destructor finds nothing to remove or close.
void OutputTarget::Discard() {
    if (!m_temporary.empty()) {
        std::remove(m_temporary.c_str());
        if (m_registered) ForgetOnSignal(m_temporary.c_str());
        m_registered = false;
        m_temporary.clear();
    }
    // Leaves the standard descriptors open, and skips the -1 of a target without one.
    if (m_descriptor > STDERR_FILENO) close(m_descriptor);
    m_descriptor = -1;
}

void OutputTarget::Commit() {
    const int fd = m_descriptor;
    // Cleared before closing, so Discard cannot close the same number a second time.
    m_descriptor = -1;
    // Some write errors surface only at close, so it is checked before the rename replaces an
    // existing file.
    if (fd > STDERR_FILENO && close(fd) != 0) {
        Discard();
        throw RenderError("cannot write " + m_path + ": " + std::strerror(errno));
    }
    if (m_temporary.empty()) return;
    const int moved = m_keep_existing ? RenameUnlessTaken(m_temporary, m_destination)
                                      : std::rename(m_temporary.c_str(), m_destination.c_str());
    if (moved != 0) {
        // Saved first, because the calls inside Discard can overwrite errno.
        const int error = errno;
        const std::string temporary = m_temporary;
        Discard();
        if (error == EEXIST)
            throw RenderError("cannot write " + m_path + ": a file appeared there during the render, and "
                              "--no-clobber keeps it");
        throw RenderError("cannot rename " + temporary + " to " + m_destination + ": " + std::strerror(error));
    }
    if (m_registered) ForgetOnSignal(m_temporary.c_str());
    m_registered = false;
    m_temporary.clear();
}

}  // namespace modhost
