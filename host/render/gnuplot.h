// gnuplot as a helper process, and the scratch files its scripts and data live in.
#pragma once

#include <string>

namespace modhost {

// Throws RenderError when no gnuplot can be found on PATH.
void RequireGnuplot();

// Runs gnuplot on a script file. Throws RenderError with gnuplot's first complaint.
void RunGnuplot(const std::string& script_path);

// A file in the temporary folder that is removed again when this goes away (or on a signal).
class ScratchFile {
public:
    explicit ScratchFile(const char* stem);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_registered = false;
};

}  // namespace modhost
