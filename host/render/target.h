// Where one output goes: a file replaced whole through a temporary beside it, or a stream
// (a FIFO, a character device, stdout) written in place.
#pragma once

#include <string>

namespace modhost {

class OutputTarget {
public:
    // Finds out what the path is, creating nothing. "-" is stdout. A symbolic link is
    // followed to the file it names, so the link stays a link. Throws PatchError (the path
    // is bad input) when it cannot be written.
    explicit OutputTarget(std::string path);
    // A regular file or a new path gets its temporary file, in the folder it will be renamed
    // in, so an unwritable folder is known before any work is done; a stream is opened (a
    // FIFO waits for its reader). Throws PatchError.
    void Open();
    // Removes the temporary file unless Commit ran: a failed render leaves nothing behind.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& Path() const { return m_path; }
    // The same text for two paths that reach the same file (known before anything is made).
    const std::string& Identity() const { return m_identity; }
    bool IsStream() const { return m_destination.empty(); }
    bool IsStdout() const { return m_path == "-"; }
    // Where the output is written: the temporary file or the stream.
    int Descriptor() const { return m_descriptor; }
    // The temporary file's name, empty for a stream.
    const std::string& TemporaryPath() const { return m_temporary; }

    // From now on the final rename refuses a file that exists at the path, also one made
    // after the render started.
    void KeepExisting() { m_keep_existing = true; }

    // Moves the finished temporary file into place (a stream: closes it). Throws RenderError,
    // also when KeepExisting was asked for and a file has appeared at the path.
    void Commit();
    // Gives up: the temporary file is removed, a file already at the path stays as it was.
    void Discard();

private:
    std::string m_path;
    std::string m_destination;  // the file the temporary becomes (links followed); empty for a stream
    std::string m_identity;
    std::string m_temporary;
    int m_descriptor = -1;
    bool m_registered = false;
    bool m_keep_existing = false;
};

// The identity of the file at `path`, as OutputTarget::Identity gives it, or "" when nothing is there.
std::string ExistingFileIdentity(const std::string& path);

}  // namespace modhost
