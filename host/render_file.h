// An output file written under a temporary name and renamed into place when complete.
#pragma once

#include <string>

namespace modhost {

class PendingFile {
public:
    // Creates the temporary file beside `path`, so a path that cannot be written is known
    // before any work is done. Throws PatchError (the path is bad input) when it cannot.
    explicit PendingFile(std::string path);
    // Removes the temporary file unless Commit ran: a failed render leaves nothing behind.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& TemporaryPath() const { return m_temporary; }
    // Renames the finished temporary file to the path. Throws RenderError.
    void Commit();

private:
    std::string m_path;
    std::string m_temporary;
    bool m_committed = false;
};

}  // namespace modhost
